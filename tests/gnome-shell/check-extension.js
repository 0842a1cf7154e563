// Checks a built extension folder as the shell would first meet it, without
// the shell: every file parses as its form (an ES module for GNOME 45+, a
// script for GNOME 43/44's imports.* loader), every name one module takes
// from another of ours is there, and (modules form) gjs's own loader finds
// no SyntaxError either, link errors included.
//   gjs -m check-extension.js modules|legacy <extension folder>
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import System from 'system';

const [form, folderPath] = System.programArgs;
if (!['modules', 'legacy'].includes(form) || !folderPath) {
    printerr('usage: gjs -m check-extension.js modules|legacy <extension folder>');
    System.exit(2);
}

// A set: a module that fails to load fails every import of it the same way.
const failures = new Set();
const fail = (path, line, text) => failures.add(`${path}:${line}: ${text}`);

const folder = Gio.File.new_for_path(folderPath);
const folderUri = folder.get_uri();
const files = [];
const children = folder.enumerate_children('standard::name,standard::type', Gio.FileQueryInfoFlags.NONE, null);
for (let info; (info = children.next_file(null));) {
    if (info.get_file_type() === Gio.FileType.REGULAR && info.get_name().endsWith('.js'))
        files.push(info.get_name());
}
files.sort();
if (!files.includes('extension.js'))
    fail(folderPath, 0, 'no extension.js');

// name -> {path, provides: Set, uses: [{module, name, line}], entry}
const modules = new Map();
for (const name of files) {
    const path = GLib.build_filenamev([folderPath, name]);
    const text = new TextDecoder().decode(GLib.file_get_contents(path)[1]);
    let tree;
    try {
        tree = Reflect.parse(text, {target: form === 'modules' ? 'module' : 'script', source: path});
    } catch (e) {
        if (!(e instanceof SyntaxError))
            throw e;
        fail(path, e.lineNumber, `SyntaxError: ${e.message}`);
        continue;
    }
    const module = {path, provides: new Set(), uses: [], entry: false};
    for (const node of tree.body) {
        if (form === 'modules')
            readModuleNode(node, module);
        else
            readScriptNode(node, module);
    }
    modules.set(name.slice(0, -'.js'.length), module);
}

function declaredNames(node) {
    if (!node)
        return [];
    if (node.type === 'VariableDeclaration')
        return node.declarations.filter(d => d.id.type === 'Identifier').map(d => d.id.name);
    return node.id ? [node.id.name] : [];
}

function readModuleNode(node, module) {
    if (node.type === 'ExportDeclaration') {
        if (node.isDefault)
            module.entry = true;
        else
            declaredNames(node.declaration).forEach(n => module.provides.add(n));
    } else if (node.type === 'ImportDeclaration') {
        const source = node.moduleRequest?.source?.value ?? node.source?.value;
        const own = /^\.\/(\w+)\.js$/.exec(source);
        if (own) {
            for (const specifier of node.specifiers)
                module.uses.push({module: own[1], name: specifier.id.name, line: node.loc.start.line});
        }
    }
}

// GNOME 43's importer shows a module's top-level var and function
// declarations, never its const, let or class ones.
function readScriptNode(node, module) {
    if (node.type === 'FunctionDeclaration') {
        module.provides.add(node.id.name);
        if (node.id.name === 'init')
            module.entry = true;
    } else if (node.type === 'VariableDeclaration') {
        if (node.kind === 'var')
            declaredNames(node).forEach(n => module.provides.add(n));
        for (const declarator of node.declarations) {
            const init = declarator.init;
            const own = init?.type === 'MemberExpression' && init.object.type === 'MemberExpression' &&
                init.object.object.name === 'Me' && init.object.property.name === 'imports';
            if (!own || declarator.id.type !== 'ObjectPattern')
                continue;
            for (const property of declarator.id.properties)
                module.uses.push({module: init.property.name, name: property.key.name, line: node.loc.start.line});
        }
    }
}

const missing = new Set();
for (const [, module] of modules) {
    for (const use of module.uses) {
        const target = modules.get(use.module);
        if (!target) {
            if (files.includes(`${use.module}.js`))
                continue; // it did not parse, which is failed above
            // Named, not failed: the sources grow a module at a time, and
            // the shell's own tests load the whole.
            missing.add(`${use.module}.js`);
        } else if (!target.provides.has(use.name)) {
            fail(module.path, use.line, `${use.name} is not ${form === 'modules' ? 'exported' : 'a top-level var or function'} in ${use.module}.js`);
        }
    }
}
const entry = modules.get('extension');
if (entry && !entry.entry) {
    fail(entry.path, 1, form === 'modules' ? 'extension.js has no default export'
        : 'extension.js has no top-level function init()');
}

if (form === 'modules') {
    // Outside the shell gi://St and resource:///org/gnome/shell/... do not
    // resolve, so most modules fail to load; those are import errors, a
    // fault of ours in the module graph is a SyntaxError.
    for (const name of files) {
        const path = GLib.build_filenamev([folderPath, name]);
        try {
            // eslint-disable-next-line no-await-in-loop
            await import(`${folderUri}/${name}`);
            print(`${name}: loads`);
        } catch (e) {
            if (e instanceof SyntaxError)
                fail(e.fileName ?? path, e.lineNumber ?? 0, `SyntaxError: ${e.message}`);
            else
                print(`${name}: parses; outside the shell: ${e.message}`);
        }
    }
}

if (missing.size > 0)
    print(`not checked, not among the sources: ${[...missing].join(', ')}`);
if (failures.size > 0) {
    failures.forEach(f => printerr(f));
    System.exit(1);
}
print(`${files.length} files of the ${form} form check out in ${folderPath}`);

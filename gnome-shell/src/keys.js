import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import {canonicalAccelerator} from './accel.js';
import {logLine} from './log.js';

// Where the shell, mutter and the settings daemon keep the combinations
// they bind; a schema that is not installed is skipped.
const HOLDER_SCHEMAS = [
    'org.gnome.shell.keybindings',
    'org.gnome.mutter.keybindings',
    'org.gnome.mutter.wayland.keybindings',
    'org.gnome.desktop.wm.keybindings',
    'org.gnome.settings-daemon.plugins.media-keys',
];
const MEDIA_KEYS = 'org.gnome.settings-daemon.plugins.media-keys';
const CUSTOM_LIST = 'custom-keybindings';
const CUSTOM_SCHEMA = 'org.gnome.settings-daemon.plugins.media-keys.custom-keybinding';
// GSettings aborts the whole process on a malformed path.
const SETTINGS_PATH = /^\/([A-Za-z0-9_.-]+\/)+$/;

// Identify is wanted in the overview as much as over windows, and while a
// menu (the top bar's Vantora menu among them) is open; never on the lock
// or login screen or over a system dialog.
const MODES = Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP;

function lookup(id) {
    return Gio.SettingsSchemaSource.get_default()?.lookup(id, true) ?? null;
}

// GSettings tells of a change only to a key read since a handler was
// connected.
function primed(settings, schema) {
    for (const key of schema.list_keys())
        settings.get_value(key);
}

// The combinations of a key of type as or s; none for other keys.
function combinationsOf(settings, schema, key) {
    const type = schema.get_key(key).get_value_type().dup_string();
    if (type === 'as')
        return settings.get_strv(key);
    if (type === 's')
        return [settings.get_string(key)];
    return [];
}

// The user's hot keys of Vantora, held through the shell's key bindings
// while the program asks for them. A combination something else of the
// desktop binds is not taken from it: the program hears who holds it.
export class HotKeys {
    constructor(settings, {onPressed, onState}) {
        this._settings = settings;
        this._onPressed = onPressed;
        this._onState = onState;
        // name -> {state, detail, bound}
        this._held = new Map();
        this._holders = [];
        this._custom = [];
        for (const id of HOLDER_SCHEMAS) {
            const schema = lookup(id);
            if (!schema)
                continue;
            const holder = {id, schema, settings: new Gio.Settings({settings_schema: schema})};
            holder.changedId = holder.settings.connect('changed', (s, key) => {
                if (id === MEDIA_KEYS && key === CUSTOM_LIST)
                    this._readCustom();
                this._recheck(null);
            });
            this._holders.push(holder);
            primed(holder.settings, schema);
        }
        this._readCustom();
        this._changedId = settings.connect('changed', (s, key) => this._recheck(key));
        primed(settings, settings.settings_schema);
    }

    // Holds these names, answering for each; lets go of the others.
    hold(names) {
        const wanted = new Set(names);
        for (const name of [...this._held.keys()]) {
            if (!wanted.has(name)) {
                this._release(name);
                this._held.delete(name);
            }
        }
        for (const name of wanted) {
            if (!this._held.has(name))
                this._held.set(name, {state: null, detail: null, bound: false});
            this._answer(name, true);
        }
    }

    destroy() {
        for (const name of this._held.keys())
            this._release(name);
        this._held.clear();
        this._settings.disconnect(this._changedId);
        for (const holder of [...this._holders, ...this._custom])
            holder.settings.disconnect(holder.changedId);
        this._holders = [];
        this._custom = [];
    }

    // The user's own shortcuts, one relocatable settings object each.
    _readCustom() {
        for (const custom of this._custom)
            custom.settings.disconnect(custom.changedId);
        this._custom = [];
        const media = this._holders.find(holder => holder.id === MEDIA_KEYS);
        const schema = lookup(CUSTOM_SCHEMA);
        if (!media || !schema || !media.schema.has_key(CUSTOM_LIST))
            return;
        for (const path of media.settings.get_strv(CUSTOM_LIST)) {
            if (!SETTINGS_PATH.test(path) || path.includes('//'))
                continue;
            const settings = new Gio.Settings({settings_schema: schema, path});
            const changedId = settings.connect('changed', () => this._recheck(null));
            this._custom.push({path, settings, changedId});
            primed(settings, schema);
        }
    }

    // A key of ours changed (key) or someone else's (null): the changed key
    // is answered afresh, the others when their answer differs.
    _recheck(key) {
        for (const name of this._held.keys())
            this._answer(name, name === key);
    }

    _answer(name, always) {
        const entry = this._held.get(name);
        const [state, detail] = this._decide(name, entry);
        if (!always && state === entry.state && detail === entry.detail)
            return;
        if (state !== entry.state || detail !== entry.detail)
            logLine(`hot key ${name}: ${state}${detail ? ` (${detail})` : ''}`);
        entry.state = state;
        entry.detail = detail;
        this._onState(name, state, detail);
    }

    _decide(name, entry) {
        const schema = this._settings.settings_schema;
        if (!schema.has_key(name) || schema.get_key(name).get_value_type().dup_string() !== 'as')
            return ['failed', 'no such key'];
        const texts = this._settings.get_strv(name);
        const combinations = texts.map(canonicalAccelerator).filter(c => c !== null);
        if (combinations.length === 0) {
            this._release(name);
            const set = texts.filter(text => text.trim() !== '');
            return ['failed', set.length ? `not a key combination: ${set.join(', ')}` : 'no key combination set'];
        }
        const holder = this._holderOf(new Set(combinations), name);
        if (holder) {
            this._release(name);
            return ['taken', holder];
        }
        if (!entry.bound) {
            const action = Main.wm.addKeybinding(name, this._settings,
                Meta.KeyBindingFlags.IGNORE_AUTOREPEAT, MODES, () => this._onPressed(name));
            if (action === Meta.KeyBindingAction.NONE)
                return ['failed', 'the shell refused the binding; something else may hold its name'];
            entry.bound = true;
        }
        return ['granted', texts.filter(text => canonicalAccelerator(text) !== null).join(', ')];
    }

    // Who binds one of these combinations: the desktop's schemas, the user's
    // own shortcuts, or another of our keys that is held.
    _holderOf(combinations, name) {
        const binds = texts => texts.some(text => combinations.has(canonicalAccelerator(text)));
        for (const {id, schema, settings} of this._holders) {
            for (const key of schema.list_keys()) {
                if (id === MEDIA_KEYS && key === CUSTOM_LIST)
                    continue;
                if (binds(combinationsOf(settings, schema, key))) {
                    const summary = schema.get_key(key).get_summary();
                    return `${id} ${key}${summary ? `: ${summary}` : ''}`;
                }
            }
        }
        for (const {path, settings} of this._custom) {
            if (binds([settings.get_string('binding')]))
                return `custom shortcut "${settings.get_string('name')}" (${path})`;
        }
        for (const [other, entry] of this._held) {
            if (other !== name && entry.bound && binds(this._settings.get_strv(other)))
                return `${this._settings.schema_id} ${other}`;
        }
        return null;
    }

    _release(name) {
        const entry = this._held.get(name);
        if (!entry?.bound)
            return;
        Main.wm.removeKeybinding(name);
        entry.bound = false;
    }
}

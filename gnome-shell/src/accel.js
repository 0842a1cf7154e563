// Key combinations as GSettings keeps them ("<Control><Alt><Super>i"), read
// without Gtk, which the shell does not load. Two that the keyboard cannot
// tell apart read the same: modifiers in any order and case, their aliases
// as one, the key's name in any case.
const MODIFIERS = new Map([
    ['control', 'control'], ['ctrl', 'control'], ['ctl', 'control'], ['primary', 'control'],
    ['shift', 'shift'], ['shft', 'shift'],
    // Alt and Super sit on Mod1 and Mod4 with every usual keymap.
    ['alt', 'alt'], ['mod1', 'alt'],
    ['super', 'super'], ['mod4', 'super'],
    ['meta', 'meta'], ['hyper', 'hyper'],
    ['mod2', 'mod2'], ['mod3', 'mod3'], ['mod5', 'mod5'],
    ['release', 'release'],
]);
const ORDER = ['release', 'control', 'shift', 'alt', 'super', 'meta', 'hyper', 'mod2', 'mod3', 'mod5'];

// One text for each combination ("control+alt+super+i"), or null for a text
// that is none (empty, "disabled", an unknown modifier, no key).
export function canonicalAccelerator(text) {
    if (typeof text !== 'string')
        return null;
    const held = new Set();
    let rest = text.trim();
    while (rest.startsWith('<')) {
        const end = rest.indexOf('>');
        if (end < 0)
            return null;
        const modifier = MODIFIERS.get(rest.slice(1, end).trim().toLowerCase());
        if (!modifier)
            return null;
        held.add(modifier);
        rest = rest.slice(end + 1).trimStart();
    }
    if (!/^[A-Za-z0-9_]+$/.test(rest) || rest.toLowerCase() === 'disabled')
        return null;
    return [...ORDER.filter(m => held.has(m)), rest.toLowerCase()].join('+');
}

import Gio from 'gi://Gio';
import GLib from 'gi://GLib';

import {extensionFolder} from './compat.js';
import {logLine, logOnce} from './log.js';

const SERVICE = 'app.halcott.Vantora.Shell';
const PATH = '/app/halcott/Vantora/Shell';
const INTERFACE = 'app.halcott.Vantora.Shell';
const PROGRAM = 'app.halcott.Vantora';
const REFUSED = 'app.halcott.Vantora.Shell.Error.Refused';

// What one message may carry: generous for any real desk, small enough that
// a hostile peer cannot make the shell draw or keep much.
export const LIMITS = {
    text: 400,
    entries: 64,
    layout: 256 * 1024,
    menuItems: 400,
    menuDepth: 6,
    duration: 60000,
    offset: 1e6,
};

class Refusal extends Error {}

function refuse(reason) {
    throw new Refusal(reason);
}

// Values of an a{sv}, checked one by one against what the interface says.
function field(map, key, type, {optional = false} = {}) {
    const variant = map[key];
    if (variant === undefined) {
        if (optional)
            return undefined;
        refuse(`"${key}" is missing`);
    }
    if (!(variant instanceof GLib.Variant) || variant.get_type_string() !== type)
        refuse(`"${key}" is not of type ${type}`);
    return variant.deepUnpack();
}

function text(map, key, options) {
    const value = field(map, key, 's', options);
    if (value !== undefined && value.length > LIMITS.text)
        refuse(`"${key}" is longer than ${LIMITS.text} characters`);
    return value;
}

function number(map, key, limit, options) {
    const value = field(map, key, 'd', options);
    if (value !== undefined && !(Number.isFinite(value) && Math.abs(value) <= limit))
        refuse(`"${key}" is out of range`);
    return value;
}

function colour(map, key) {
    const value = field(map, key, 's');
    if (!/^#[0-9a-fA-F]{6}$/.test(value))
        refuse(`"${key}" is not a colour`);
    return value.toLowerCase();
}

function entries(list) {
    if (!Array.isArray(list) || list.length > LIMITS.entries)
        refuse(`more than ${LIMITS.entries} entries`);
    return list;
}

export function parseBadges(settings, monitors) {
    const parsed = {
        shown: field(settings, 'shown', 'b'),
        compact: field(settings, 'compact', 'b'),
        colour: colour(settings, 'colour'),
        mouseOn: text(settings, 'mouse-on'),
    };
    if (!parsed.mouseOn.includes('%1'))
        refuse('"mouse-on" has no place for the name');
    const badges = entries(monitors).map(entry => {
        const x = number(entry, 'offset-x', LIMITS.offset, {optional: true});
        const y = number(entry, 'offset-y', LIMITS.offset, {optional: true});
        if ((x === undefined) !== (y === undefined))
            refuse('an offset needs both coordinates');
        return {
            connector: text(entry, 'connector'),
            name: text(entry, 'name'),
            label: text(entry, 'label'),
            offset: x === undefined ? null : [x, y],
        };
    });
    return [parsed, badges];
}

function duration(map, key) {
    const value = field(map, key, 'u');
    if (value > LIMITS.duration)
        refuse(`"${key}" is longer than a minute`);
    return value;
}

export function parseCards(cards, options) {
    const parsed = entries(cards).map(card => ({
        connector: text(card, 'connector'),
        title: text(card, 'title'),
        subtitle: text(card, 'subtitle'),
        colour: colour(card, 'colour'),
    }));
    return [parsed, {visibleMs: duration(options, 'visible-ms'), fadeMs: duration(options, 'fade-ms')}];
}

function menuItem(item, depth, count) {
    if (typeof item !== 'object' || item === null || Array.isArray(item))
        refuse('a menu item is not an object');
    if (++count.items > LIMITS.menuItems)
        refuse(`the menu has more than ${LIMITS.menuItems} items`);
    const str = (key, fallback = '') => {
        const value = item[key] ?? fallback;
        if (typeof value !== 'string' || value.length > LIMITS.text)
            refuse(`menu item "${key}" is not a text of at most ${LIMITS.text} characters`);
        return value;
    };
    const bool = (key, fallback) => {
        const value = item[key] ?? fallback;
        if (typeof value !== 'boolean')
            refuse(`menu item "${key}" is not true or false`);
        return value;
    };
    const parsed = {
        id: str('id'),
        text: str('text'),
        enabled: bool('enabled', true),
        checkable: bool('checkable', false),
        checked: bool('checked', false),
        separator: bool('separator', false),
        shortcut: str('shortcut'),
        items: [],
    };
    if (item.items !== undefined) {
        if (!Array.isArray(item.items))
            refuse('menu item "items" is not a list');
        if (depth >= LIMITS.menuDepth)
            refuse(`the menu is nested deeper than ${LIMITS.menuDepth} levels`);
        parsed.items = item.items.map(child => menuItem(child, depth + 1, count));
    }
    return parsed;
}

export function parseMenu(layout) {
    if (layout.length > LIMITS.layout)
        refuse(`the menu is larger than ${LIMITS.layout} bytes`);
    let json;
    try {
        json = JSON.parse(layout);
    } catch (e) {
        refuse('the menu is not JSON');
    }
    if (typeof json !== 'object' || json === null || !Array.isArray(json.items))
        refuse('the menu has no list of items');
    const count = {items: 0};
    return {items: json.items.map(item => menuItem(item, 0, count))};
}

function hotKeyNames(names) {
    if (names.length > LIMITS.entries || names.some(name => typeof name !== 'string' || name.length > LIMITS.text))
        refuse('the hot keys are not a short list of names');
    return names;
}

// The extension's face on the session bus: it answers only Vantora (the
// owner of the program's name at the moment of the call), checks every value
// before anything is shown, and tells the handler when the program goes.
export class ShellBus {
    constructor(handler) {
        this._handler = handler;
        this._program = null;
        const xml = new TextDecoder().decode(
            extensionFolder().get_child(`${INTERFACE}.xml`).load_contents(null)[1]);
        this._object = Gio.DBusExportedObject.wrapJSObject(xml, this);
        this._object.export(Gio.DBus.session, PATH);
        // The name is taken once the program's owner is known: a program
        // that finds it asks at once, and must not be taken for a stranger.
        this._nameId = 0;
        this._watchId = Gio.bus_watch_name_on_connection(Gio.DBus.session, PROGRAM,
            Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => this._programAppeared(owner),
            () => this._programVanished());
    }

    _ownName() {
        if (this._nameId)
            return;
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, SERVICE,
            Gio.BusNameOwnerFlags.NONE, null, () => logOnce('name-lost', `another owner holds ${SERVICE}`));
    }

    destroy() {
        Gio.bus_unwatch_name(this._watchId);
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._object.unexport();
        this._handler = null;
    }

    programRunning() {
        return this._program !== null;
    }

    emit(signal, signature = null, values = []) {
        if (!this._program)
            return;
        const params = signature ? new GLib.Variant(`(${signature})`, values) : null;
        this._object.emit_signal(signal, params);
    }

    _programAppeared(owner) {
        const restarted = this._program !== null && this._program !== owner;
        if (restarted)
            this._handler?.programGone();
        this._program = owner;
        logLine(`Vantora is running (${owner})`);
        this._ownName();
    }

    _programVanished() {
        this._ownName();
        if (this._program === null)
            return;
        this._program = null;
        logLine('Vantora has gone; its badges and cards go with it');
        this._handler?.programGone();
    }

    // Every call passes here: from whom, and whether what it carries holds.
    _serve(name, invocation, work) {
        const sender = invocation.get_sender();
        if (!this._program || sender !== this._program) {
            logOnce(`caller:${sender}`, `refused ${name} from ${sender}, which is not Vantora`);
            invocation.return_dbus_error(REFUSED, 'Only Vantora may call this interface');
            return;
        }
        let result;
        try {
            result = work();
        } catch (e) {
            if (!(e instanceof Refusal))
                throw e;
            logOnce(`${name}:${e.message}`, `refused ${name}: ${e.message}`);
            invocation.return_dbus_error(REFUSED, e.message);
            return;
        }
        invocation.return_value(result ?? null);
    }

    GetMonitorsAsync(params, invocation) {
        this._serve('GetMonitors', invocation,
            () => new GLib.Variant('(aa{sv})', [monitorsVariant(this._handler.monitors())]));
    }

    SetBadgesAsync([settings, monitors], invocation) {
        this._serve('SetBadges', invocation, () => {
            const [parsed, badges] = parseBadges(settings, monitors);
            this._handler.setBadges(parsed, badges);
        });
    }

    ShowCardsAsync([cards, options], invocation) {
        this._serve('ShowCards', invocation, () => {
            const [parsed, timings] = parseCards(cards, options);
            this._handler.showCards(parsed, timings);
        });
    }

    HideCardsAsync(params, invocation) {
        this._serve('HideCards', invocation, () => this._handler.hideCards());
    }

    SetMenuAsync([layout], invocation) {
        this._serve('SetMenu', invocation, () => this._handler.setMenu(parseMenu(layout)));
    }

    OpenMenuAsync(params, invocation) {
        this._serve('OpenMenu', invocation, () => this._handler.openMenu());
    }

    SetHotKeysAsync([names], invocation) {
        this._serve('SetHotKeys', invocation, () => this._handler.setHotKeys(hotKeyNames(names)));
    }
}

export function monitorsVariant(list) {
    return list.map(m => ({
        'connector': new GLib.Variant('s', m.connector),
        'index': new GLib.Variant('u', m.index),
        'x': new GLib.Variant('i', m.x),
        'y': new GLib.Variant('i', m.y),
        'width': new GLib.Variant('i', m.width),
        'height': new GLib.Variant('i', m.height),
        'scale': new GLib.Variant('d', m.scale),
        'refresh': new GLib.Variant('d', m.refresh),
        'primary': new GLib.Variant('b', m.primary),
        'work-x': new GLib.Variant('i', m.workArea.x),
        'work-y': new GLib.Variant('i', m.workArea.y),
        'work-width': new GLib.Variant('i', m.workArea.width),
        'work-height': new GLib.Variant('i', m.workArea.height),
        'display-name': new GLib.Variant('s', m.displayName),
    }));
}

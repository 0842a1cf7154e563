import Atk from 'gi://Atk';
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import Pango from 'gi://Pango';
import St from 'gi://St';
import * as BoxPointer from 'resource:///org/gnome/shell/ui/boxpointer.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as PanelMenu from 'resource:///org/gnome/shell/ui/panelMenu.js';
import * as PopupMenu from 'resource:///org/gnome/shell/ui/popupMenu.js';

import {extensionFolder} from './compat.js';
import {logOnce} from './log.js';

const ROLE = 'vantora';
// Long enough for any of the program's lines, short enough that a menu
// stays a menu whatever it is sent.
const TEXT_MAX = 200;
const SHORTCUT_MAX = 32;
const ITEMS_MAX = 400;
const DEPTH_MAX = 6;

// Plain text for a label: no line breaks or other control characters, and
// cut to a length with an ellipsis.
function plain(value, max) {
    if (typeof value !== 'string')
        return '';
    let text = value.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g, ' ');
    if (text.length > max) {
        text = text.slice(0, max - 1);
        // Not half a surrogate pair.
        if (/[\ud800-\udbff]$/.test(text))
            text = text.slice(0, -1);
        text += '\u2026';
    }
    return text;
}

// Where an actor is on the stage; nowhere while it is not shown.
function extents(actor) {
    if (!actor.is_mapped())
        return {x: null, y: null, width: null, height: null};
    const [x, y] = actor.get_transformed_position();
    const [width, height] = actor.get_transformed_size();
    return {x, y, width, height};
}

// What a screen reader is told, which is what the ornament shows.
function shownChecked(item) {
    return item.get_accessible()?.ref_state_set()?.contains_state(Atk.StateType.CHECKED) ?? false;
}

// One item of the layout as drawn. The kind decides the widget: a line to
// choose, a separator, a submenu that unfolds in the top menu, or, one
// level further down, where the shell's menus cannot unfold again, a
// section under a titled separator.
class Node {
    constructor(kind, id, menu, onActivated) {
        this.kind = kind;
        this.id = id;
        this.children = [];
        this.head = null;
        this._shortcut = null;
        this._checkable = false;
        switch (kind) {
        case 'separator':
            this.item = new PopupMenu.PopupSeparatorMenuItem('');
            break;
        case 'submenu':
            this.item = new PopupMenu.PopupSubMenuMenuItem('', false);
            this.container = this.item.menu;
            break;
        case 'section':
            this.item = new PopupMenu.PopupMenuSection();
            this._title = new PopupMenu.PopupSeparatorMenuItem('');
            this.item.addMenuItem(this._title);
            this.head = this._title;
            this.container = this.item;
            break;
        default:
            this.item = new PopupMenu.PopupMenuItem('');
            this.item.label.clutter_text.line_wrap = true;
            this.item.label.clutter_text.line_wrap_mode = Pango.WrapMode.WORD_CHAR;
            // Notices are sentences: they wrap instead of widening the menu.
            this.item.label.style = 'max-width: 28em;';
            this.item.connect('activate', () => onActivated(this.id));
        }
        menu.addMenuItem(this.item);
    }

    // The widgets this node puts in its parent's box, in order.
    actors() {
        if (this.kind === 'submenu')
            return [this.item, this.item.menu.actor];
        return [this._actor()];
    }

    update(entry) {
        const text = plain(entry.text, TEXT_MAX);
        switch (this.kind) {
        case 'separator':
            this.item.label.text = text;
            return;
        case 'section':
            this._title.label.text = text;
            this.item.setSensitive(entry.enabled !== false);
            return;
        case 'submenu':
            this.item.label.text = text;
            this.item.setSensitive(entry.enabled !== false);
            return;
        }
        this.item.label.text = text;
        this.item.setSensitive(entry.enabled !== false);
        this._checkable = entry.checkable === true;
        this.item.accessible_role = this._checkable ? Atk.Role.CHECK_MENU_ITEM : Atk.Role.MENU_ITEM;
        // A check mark in front, as the shell's own window menu shows "Always
        // on Top": the program answers a choice with a fresh layout.
        this.item.setOrnament(this._checkable && entry.checked === true
            ? PopupMenu.Ornament.CHECK : PopupMenu.Ornament.NONE);
        this._setShortcut(plain(entry.shortcut, SHORTCUT_MAX));
    }

    _setShortcut(text) {
        if (!text) {
            if (this._shortcut)
                this._shortcut.visible = false;
            return;
        }
        if (!this._shortcut) {
            this._shortcut = new St.Label({
                x_expand: true,
                x_align: Clutter.ActorAlign.END,
                y_align: Clutter.ActorAlign.CENTER,
                style: 'margin-left: 2em;',
                opacity: 160,
            });
            this.item.add_child(this._shortcut);
        }
        this._shortcut.text = text;
        this._shortcut.visible = true;
    }

    // A section is no actor itself but has one.
    _actor() {
        return this.kind === 'section' ? this.item.actor : this.item;
    }

    destroy() {
        this.item.destroy();
    }

    state() {
        const actor = this._actor();
        const shown = {
            id: this.id,
            kind: this.kind,
            text: (this.kind === 'section' ? this._title : this.item).label.text,
            visible: actor.is_mapped(),
            ...extents(actor),
        };
        if (this.kind !== 'separator')
            shown.enabled = this.item.sensitive;
        if (this.kind === 'item') {
            shown.checkable = this._checkable;
            shown.checked = shownChecked(this.item);
            shown.shortcut = this._shortcut?.visible ? this._shortcut.text : '';
        }
        if (this.kind === 'submenu')
            shown.open = this.item.menu.isOpen;
        if (this.container)
            shown.items = this.children.map(child => child.state());
        return shown;
    }
}

// Vantora's menu in the top bar, built from the layout the program sends:
// its icon shows while there is a menu to open.
export class TopBarMenu {
    constructor({onActivated, onOpening}) {
        this._onActivated = onActivated;
        this._nodes = [];
        this._button = new PanelMenu.Button(0.5, 'Vantora', false);
        this._button.add_child(new St.Icon({
            gicon: new Gio.FileIcon({file: extensionFolder().get_child('icons').get_child('vantora-symbolic.svg')}),
            style_class: 'system-status-icon',
        }));
        this._button.visible = false;
        this._button.menu.connect('open-state-changed', (menu, open) => {
            if (open)
                onOpening();
        });
        Main.panel.addToStatusArea(ROLE, this._button);
    }

    // Applied in place: items that stay keep their widgets, so an open menu
    // stays open, with its hovered line and unfolded submenu. null empties it.
    setLayout(layout) {
        const items = Array.isArray(layout?.items) ? layout.items : [];
        this._budget = ITEMS_MAX;
        const menu = this._button.menu;
        this._nodes = this._apply(menu, this._nodes, items, 0);
        const any = this._nodes.length > 0;
        if (!any)
            menu.close();
        this._button.visible = any;
        // The line that had the keyboard may have gone with the old layout.
        const focus = global.stage.get_key_focus();
        if (menu.isOpen && !(focus && menu.actor.contains(focus)))
            menu.actor.grab_key_focus();
    }

    open() {
        if (!this._button.visible)
            return;
        this._button.menu.open(BoxPointer.PopupAnimation.FULL);
    }

    destroy() {
        this._nodes = [];
        this._button.destroy();
        this._button = null;
    }

    state() {
        return {
            shown: this._button.is_mapped(),
            open: this._button.menu.isOpen,
            icon: extents(this._button),
            items: this._nodes.map(node => node.state()),
        };
    }

    _apply(menu, old, entries, depth, head = null) {
        // Old widgets by kind and id, several for an id sent twice.
        const spare = new Map();
        for (const node of old) {
            const key = `${node.kind}:${node.id}`;
            if (!spare.has(key))
                spare.set(key, []);
            spare.get(key).push(node);
        }
        const nodes = [];
        for (const {entry, kind, children} of this._lines(entries, depth)) {
            const node = spare.get(`${kind}:${entry.id}`)?.shift() ??
                new Node(kind, entry.id, menu, id => this._onActivated(id));
            node.update(entry);
            if (node.container)
                node.children = this._apply(node.container, node.children, children, depth + 1, node.head);
            nodes.push(node);
        }
        for (const left of spare.values())
            left.forEach(node => node.destroy());
        this._order(menu, nodes, head);
        return nodes;
    }

    // The entries to draw at one level, each with its kind. A plain
    // separator goes where the shell would hide it on opening (at either end,
    // next to another separator or a section's title), since it would show it
    // again on its own rules while the menu is open.
    _lines(entries, depth) {
        const lines = [];
        for (const entry of entries) {
            if (typeof entry !== 'object' || entry === null || typeof entry.id !== 'string')
                continue;
            if (this._budget-- <= 0) {
                logOnce('menu:items', `the menu has more than ${ITEMS_MAX} items; the rest are left out`);
                break;
            }
            const children = Array.isArray(entry.items) ? entry.items : [];
            let kind = 'item';
            if (entry.separator === true)
                kind = entry.text ? 'title' : 'separator';
            else if (children.length > 0)
                kind = depth === 0 ? 'submenu' : 'section';
            if ((kind === 'submenu' || kind === 'section') && depth >= DEPTH_MAX) {
                logOnce('menu:depth', `the menu is nested deeper than ${DEPTH_MAX} levels; the rest are left out`);
                continue;
            }
            lines.push({entry, kind, children});
        }
        const isLine = line => line.kind === 'separator' || line.kind === 'title';
        const kept = [];
        lines.forEach((line, i) => {
            if (line.kind === 'separator') {
                const before = kept[kept.length - 1];
                const after = lines[i + 1];
                if (!before || isLine(before) || !after || isLine(after) || after.kind === 'section')
                    return;
            }
            kept.push(line.kind === 'title' ? {...line, kind: 'separator'} : line);
        });
        return kept;
    }

    // Each node's widgets in the layout's order, after the head (a
    // section's title) if any.
    _order(menu, nodes, head) {
        let previous = head;
        for (const actor of nodes.flatMap(node => node.actors())) {
            const inPlace = previous
                ? actor.get_previous_sibling() === previous : menu.box.get_first_child() === actor;
            if (!inPlace && previous)
                menu.box.set_child_above_sibling(actor, previous);
            else if (!inPlace)
                menu.box.set_child_below_sibling(actor, null);
            previous = actor;
        }
    }
}

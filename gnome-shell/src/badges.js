import Clutter from 'gi://Clutter';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import {Badge} from './badge.js';
import {CORNER_INSET, PILL_HEIGHT} from './style.js';

const CAPTURE = Clutter.ModifierType.MOD1_MASK | Clutter.ModifierType.CONTROL_MASK;

// The program's global space has its origin at the bottom-left corner of the
// primary monitor, y up; the shell's at the top-left of the layout, y down.
// The badges are placed and aimed in the program's space, with the
// program's rules, and only then put on the stage.
class Space {
    constructor(monitors) {
        const primary = monitors.find(m => m.primary) ?? monitors[0];
        this.left = primary ? primary.x : 0;
        this.bottom = primary ? primary.y + primary.height : 0;
    }

    point(x, y) {
        return {x: x - this.left, y: this.bottom - y};
    }

    rect({x, y, width, height}) {
        return {x: x - this.left, y: this.bottom - (y + height), width, height};
    }

    // A rectangle of the program's space on the stage.
    stage(r) {
        return {x: r.x + this.left, y: this.bottom - (r.y + r.height), width: r.width, height: r.height};
    }
}

function contains(r, p) {
    // Half-open as the program has it: bottom-left in, top-right out, y up.
    return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y <= r.y + r.height;
}

function distanceTo(r, p) {
    const dx = Math.max(r.x - p.x, p.x - (r.x + r.width), 0);
    const dy = Math.max(r.y - p.y, p.y - (r.y + r.height), 0);
    return Math.sqrt(dx * dx + dy * dy);
}

function united(a, b) {
    if (!a)
        return b;
    const left = Math.min(a.x, b.x);
    const bottom = Math.min(a.y, b.y);
    const right = Math.max(a.x + a.width, b.x + b.width);
    const top = Math.max(a.y + a.height, b.y + b.height);
    return {x: left, y: bottom, width: right - left, height: top - bottom};
}

function centre(r) {
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
}

// The origin moved so that the badge's centre lies in the work area, edges
// included; for a badge wider than the area the upper bound wins.
function clampOrigin(p, width, height, visible) {
    const lower = {x: visible.x - width / 2, y: visible.y - height / 2};
    const upper = {x: visible.x + visible.width - width / 2, y: visible.y + visible.height - height / 2};
    return {
        x: Math.min(Math.max(p.x, lower.x), upper.x),
        y: Math.min(Math.max(p.y, lower.y), upper.y),
    };
}

// Towards the pointer from the badge's centre, counter-clockwise from the
// right, y up.
export function arrowAngle(pointer, badgeCentre) {
    return Math.atan2(pointer.y - badgeCentre.y, pointer.x - badgeCentre.x);
}

function sameOffset(a, b) {
    if (!a || !b)
        return a === b;
    return a[0] === b[0] && a[1] === b[1];
}

// Device pixels a stage pixel on a monitor: its scale where monitors scale
// their own views; 1 where the stage is in device pixels and the shell's
// scale factor sizes everything instead.
function deviceScale(monitor, unit) {
    let scale = monitor.scale > 0 ? monitor.scale : 1;
    try {
        scale = global.display.get_monitor_scale(monitor.index) || scale;
    } catch (e) {
        // The monitor went with a hot-plug; the list follows shortly.
    }
    return Math.max(scale / unit, 1);
}

// One badge per monitor, above windows. Click-through, except while Alt or
// Ctrl is held: then Alt-drag moves a badge and Ctrl-click asks for the menu.
export class BadgeLayer {
    constructor({onMoved = () => {}, onMenuRequested = () => {}} = {}) {
        this._onMoved = onMoved;
        this._onMenuRequested = onMenuRequested;
        this._monitors = [];
        this._space = new Space([]);
        this._settings = null;
        this._entries = [];
        this._items = [];
        this._pointer = null;
        this._applied = null;
        this._capture = false;
        this._drag = null;
    }

    setMonitors(list) {
        this._monitors = list ?? [];
        this._space = new Space(this._monitors);
        // Every badge afresh for the new arrangement, as the program does.
        this._rebuild();
    }

    setBadges(settings, entries) {
        const previous = this._settings;
        this._settings = settings;
        this._entries = entries ?? [];
        const sameSet = previous && previous.shown && settings.shown && previous.compact === settings.compact &&
            this._items.length === this._entries.length &&
            this._entries.every((e, i) => this._items[i].entry.connector === e.connector &&
                this._items[i].entry.label === e.label);
        if (!sameSet) {
            this._rebuild();
            return;
        }
        this._items.forEach((item, i) => {
            const entry = this._entries[i];
            const moved = !sameOffset(entry.offset, item.offset);
            item.entry = entry;
            item.badge.setColour(settings.colour);
            item.badge.setMouseOn(settings.mouseOn);
            if (moved)
                this._place(item);
        });
        // Names may have changed: the "Mouse on" lines follow.
        this._applied = null;
        this._apply();
    }

    // One pointer sample, in stage coordinates, with the modifier keys held.
    setPointer(x, y, modifiers) {
        this._pointer = {x, y, capture: (modifiers & CAPTURE) !== 0};
        this._apply();
    }

    destroy() {
        this._endDrag();
        this._dropBadges();
        this._onMoved = () => {};
        this._onMenuRequested = () => {};
    }

    state() {
        return this._items.map(item => {
            const [x, y] = item.badge.get_position();
            const [width, height] = item.badge.get_size();
            return {
                connector: item.entry.connector,
                label: item.entry.label,
                x, y, width, height,
                lit: item.target?.here ?? false,
                angle: item.target?.angle ?? null,
                fill: item.target?.fill ?? 0,
                pointerName: item.target?.name ?? null,
                compact: item.badge.compact,
                colour: item.badge.colour,
                visible: item.badge.visible && item.badge.mapped,
                opacity: item.badge.opacity / 255,
                reactive: item.badge.reactive,
                offset: item.offset,
                shown: item.badge.shown(),
            };
        });
    }

    _dropBadges() {
        for (const item of this._items)
            item.badge.destroy();
        this._items = [];
        this._applied = null;
    }

    _rebuild() {
        this._endDrag();
        this._dropBadges();
        const settings = this._settings;
        if (!settings?.shown || this._monitors.length === 0)
            return;
        for (const entry of this._entries) {
            const monitor = this._monitors.find(m => m.connector === entry.connector);
            if (!monitor)
                continue;
            const item = {entry, monitor, offset: null, frame: null, centre: null, target: null, badge: null};
            item.badge = new Badge({
                text: entry.label,
                compact: settings.compact,
                colour: settings.colour,
                mouseOn: settings.mouseOn,
                onResized: width => this._followWidth(item, width),
            });
            this._connectInput(item);
            this._items.push(item);
            this._place(item);
        }
        // Fresh badges show the pointer from their first frame.
        this._apply();
        for (const item of this._items)
            Main.layoutManager.addTopChrome(item.badge, {affectsInputRegion: false});
        this._setReactive(this._pointer?.capture ?? false, true);
    }

    _screen(item) {
        return this._space.rect(item.monitor);
    }

    _visibleFrame(item) {
        return this._space.rect(item.monitor.workArea);
    }

    // At the remembered offset, or in the work area's top-left corner.
    // Sizes in stage pixels from here on.
    _place(item) {
        const unit = item.badge.unit;
        const width = item.badge.baseWidth * unit;
        const height = PILL_HEIGHT * unit;
        const screen = this._screen(item);
        const visible = this._visibleFrame(item);
        const offset = item.entry.offset;
        const proposed = offset
            ? {x: screen.x + offset[0], y: screen.y + offset[1]}
            : {x: visible.x + CORNER_INSET * unit, y: visible.y + visible.height - height - CORNER_INSET * unit};
        const origin = clampOrigin(proposed, width, height, visible);
        item.offset = offset ? [offset[0], offset[1]] : null;
        item.frame = {x: origin.x, y: origin.y, width, height};
        item.centre = centre(item.frame);
        // The badge may be wider by now.
        this._followWidth(item, item.badge.fittingWidth);
        this._applied = null;
    }

    // The badge grows and shrinks away from the nearer side of its monitor,
    // its top edge kept.
    _followWidth(item, logicalWidth) {
        if (!item.frame)
            return;
        const width = logicalWidth * item.badge.unit;
        const frame = item.frame;
        const visible = this._visibleFrame(item);
        const anchorRight = centre(frame).x > centre(visible).x;
        const top = frame.y + frame.height;
        const x = anchorRight ? frame.x + frame.width - width : frame.x;
        item.frame = {x, y: top - frame.height, width, height: frame.height};
        this._show(item);
    }

    // On the stage, on whole device pixels of its monitor.
    _show(item) {
        const r = this._space.stage(item.frame);
        const m = item.monitor;
        const scale = deviceScale(m, item.badge.unit);
        const snap = (v, origin) => origin + Math.round((v - origin) * scale) / scale;
        item.badge.set_position(snap(r.x, m.x), snap(r.y, m.y));
    }

    _apply() {
        const pointer = this._pointer;
        if (!pointer || this._items.length === 0)
            return;
        const applied = this._applied;
        if (applied && applied.x === pointer.x && applied.y === pointer.y && applied.capture === pointer.capture)
            return;
        this._applied = {...pointer};
        this._setReactive(pointer.capture);

        const p = this._space.point(pointer.x, pointer.y);
        let here = null;
        let all = null;
        for (const monitor of this._monitors) {
            const frame = this._space.rect(monitor);
            if (!here && contains(frame, p))
                here = monitor;
            all = united(all, frame);
        }
        const hereName = here ? this._nameOf(here) : null;
        const corners = [{x: all.x, y: all.y}, {x: all.x, y: all.y + all.height},
            {x: all.x + all.width, y: all.y}, {x: all.x + all.width, y: all.y + all.height}];

        for (const item of this._items) {
            const shown = this._screen(item);
            const isHere = here !== null && here.connector === item.monitor.connector;
            const d = distanceTo(shown, p);
            const farthest = Math.max(...corners.map(c => distanceTo(shown, c)));
            const fill = farthest > 0 ? Math.min(1, d / farthest) : 0;
            item.target = isHere
                ? {here: true, name: null, fill, angle: null}
                : {here: false, name: hereName, fill, angle: arrowAngle(p, item.centre)};
            item.badge.update(item.target);
        }
    }

    _nameOf(monitor) {
        const entry = this._entries.find(e => e.connector === monitor.connector);
        return entry?.name || monitor.displayName || monitor.connector;
    }

    // Input only while a capture key is held (and for a drag under way); on
    // X11 the stage takes the pointer there only then.
    _setReactive(reactive, force = false) {
        const wanted = reactive || this._drag !== null;
        if (wanted === this._capture && !force)
            return;
        this._capture = wanted;
        let changed = false;
        for (const item of this._items) {
            if (item.badge.reactive === wanted && !force)
                continue;
            item.badge.reactive = wanted;
            changed = true;
            if (item.badge.get_parent()) {
                Main.layoutManager.untrackChrome(item.badge);
                Main.layoutManager.trackChrome(item.badge, {affectsInputRegion: wanted});
            }
        }
        // A pointer that has not moved since is still over what lay below:
        // the click that follows a key press must find the badge.
        if (changed) {
            const pointer = Clutter.get_default_backend().get_default_seat().get_pointer();
            if (pointer)
                global.stage.repick_device?.(pointer);
        }
    }

    _connectInput(item) {
        const badge = item.badge;
        badge.connect('button-press-event', (actor, event) => {
            if (event.get_button() !== Clutter.BUTTON_PRIMARY || this._drag)
                return Clutter.EVENT_PROPAGATE;
            const state = event.get_state();
            // With both keys held the menu wins.
            if (state & Clutter.ModifierType.CONTROL_MASK) {
                this._onMenuRequested();
                return Clutter.EVENT_STOP;
            }
            if (state & Clutter.ModifierType.MOD1_MASK) {
                const [x, y] = event.get_coords();
                const p = this._space.point(x, y);
                this._drag = {
                    item,
                    grabX: p.x - item.frame.x,
                    grabY: p.y - item.frame.y,
                    grab: global.stage.grab(badge),
                };
                return Clutter.EVENT_STOP;
            }
            return Clutter.EVENT_PROPAGATE;
        });
        badge.connect('motion-event', (actor, event) => {
            if (this._drag?.item !== item)
                return Clutter.EVENT_PROPAGATE;
            // No clamping while dragging: the badge may cross onto other monitors.
            const [x, y] = event.get_coords();
            const p = this._space.point(x, y);
            item.frame = {...item.frame, x: p.x - this._drag.grabX, y: p.y - this._drag.grabY};
            this._show(item);
            return Clutter.EVENT_STOP;
        });
        badge.connect('button-release-event', (actor, event) => {
            if (this._drag?.item !== item || event.get_button() !== Clutter.BUTTON_PRIMARY)
                return Clutter.EVENT_PROPAGATE;
            this._finishDrag();
            return Clutter.EVENT_STOP;
        });
    }

    _finishDrag() {
        const {item} = this._drag;
        this._endDrag();
        const frame = item.frame;
        const origin = clampOrigin(frame, frame.width, frame.height, this._visibleFrame(item));
        item.frame = {...frame, x: origin.x, y: origin.y};
        item.centre = centre(item.frame);
        this._show(item);
        const screen = this._screen(item);
        item.offset = [item.frame.x - screen.x, item.frame.y - screen.y];
        this._onMoved(item.entry.connector, item.offset[0], item.offset[1]);
        // The arrows aim from where the badge now is.
        this._applied = null;
        this._apply();
    }

    _endDrag() {
        if (!this._drag)
            return;
        this._drag.grab?.dismiss();
        this._drag = null;
        this._setReactive(this._pointer?.capture ?? false);
    }
}

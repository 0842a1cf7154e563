// Test builds only: what the end-to-end tests need from inside the shell,
// on a bus name of its own. A virtual pointer and keyboard, pictures of the
// whole stage, the drawn state as plain data, and a wait for the stage to
// settle.

import cairo from 'gi://cairo';
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {logLine} from './log.js';

export const TEST_BUS_NAME = 'app.halcott.Vantora.ShellTest';
export const TEST_OBJECT_PATH = '/app/halcott/Vantora/ShellTest';

const TEST_INTERFACE = `
<node>
  <interface name="app.halcott.Vantora.ShellTest">
    <!-- Moves the virtual pointer (stage coordinates, logical px) and answers
         once the shell has it there, or after a second with where it is. -->
    <method name="MovePointer">
      <arg name="x" type="d" direction="in"/>
      <arg name="y" type="d" direction="in"/>
      <arg name="atX" type="d" direction="out"/>
      <arg name="atY" type="d" direction="out"/>
    </method>
    <!-- Clutter's numbers: 1 left, 2 middle, 3 right. -->
    <method name="Button">
      <arg name="button" type="u" direction="in"/>
      <arg name="pressed" type="b" direction="in"/>
    </method>
    <method name="Key">
      <arg name="keyval" type="u" direction="in"/>
      <arg name="pressed" type="b" direction="in"/>
    </method>
    <!-- The whole stage as PNG, in device pixels. -->
    <method name="Screenshot">
      <arg name="path" type="s" direction="in"/>
      <arg name="ok" type="b" direction="out"/>
    </method>
    <method name="State">
      <arg name="json" type="s" direction="out"/>
    </method>
    <!-- True once the stage has gone idleMs without painting, counted from
         the call; false when timeoutMs passed first. -->
    <method name="Quiet">
      <arg name="idleMs" type="u" direction="in"/>
      <arg name="timeoutMs" type="u" direction="in"/>
      <arg name="quiet" type="b" direction="out"/>
    </method>
    <!-- A log of every stage view's frames for the performance benchmark,
         from StartFrameLog until TakeFrameLog, which answers it as JSON:
         views [{x, y, width, height, refreshRate}], frames [[view, startUs,
         endUs, painted, pointerX, pointerY]] (from before-update to
         after-update, monotonic clock). -->
    <method name="StartFrameLog"/>
    <method name="TakeFrameLog">
      <arg name="json" type="s" direction="out"/>
    </method>
    <!-- An uncaught error from a main-loop callback, as a fault would raise,
         so the tests can show that their log check sees one. -->
    <method name="ThrowLater">
      <arg name="message" type="s" direction="in"/>
    </method>
  </interface>
</node>`;

const POINTER_WAIT_MS = 1000;
const POLL_MS = 10;

function nowUs() {
    return GLib.get_monotonic_time();
}

function pointerNow() {
    const [x, y, modifiers] = global.get_pointer();
    // What a press now would reach, by name where it has one.
    const seat = Clutter.get_default_backend().get_default_seat();
    const actor = global.stage.get_device_actor(seat.get_pointer(), null);
    const under = actor ? actor.name || actor.constructor.name : null;
    return {x, y, modifiers, under};
}

export class TestInterface {
    constructor(controller) {
        this._controller = controller;
        this._pointer = null;
        this._keyboard = null;
        // Held at the end are let go, so no test leaves the seat with a
        // button or modifier down.
        this._heldButtons = new Set();
        this._heldKeys = new Set();
        this._sources = new Set();
        this._signals = [];
        this._frameLog = null;

        this._lastPaintUs = nowUs();
        this._signals.push([global.stage,
            global.stage.connect('after-paint', () => {
                this._lastPaintUs = nowUs();
            })]);

        this._impl = Gio.DBusExportedObject.wrapJSObject(TEST_INTERFACE, this);
        this._impl.export(Gio.DBus.session, TEST_OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, TEST_BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null,
            () => logLine(`test interface lost ${TEST_BUS_NAME}`));
    }

    destroy() {
        this._endFrameLog();
        Gio.bus_unown_name(this._nameId);
        this._impl.unexport();
        for (const id of this._sources)
            GLib.source_remove(id);
        this._sources.clear();
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._signals = [];
        for (const button of this._heldButtons)
            this._pointer.notify_button(nowUs(), button, Clutter.ButtonState.RELEASED);
        for (const keyval of this._heldKeys)
            this._keyboard.notify_keyval(nowUs(), keyval, Clutter.KeyState.RELEASED);
        this._heldButtons.clear();
        this._heldKeys.clear();
        this._pointer = null;
        this._keyboard = null;
        this._controller = null;
    }

    _seat() {
        return Clutter.get_default_backend().get_default_seat();
    }

    _pointerDevice() {
        if (!this._pointer)
            this._pointer = this._seat().create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        return this._pointer;
    }

    _keyboardDevice() {
        if (!this._keyboard)
            this._keyboard = this._seat().create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        return this._keyboard;
    }

    // Calls check every few ms until it returns something other than
    // undefined, or the time is up (then timedOut's value).
    _poll(timeoutMs, check, timedOut, reply) {
        const deadline = nowUs() + timeoutMs * 1000;
        const first = check();
        if (first !== undefined) {
            reply(first);
            return;
        }
        const id = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POLL_MS, () => {
            const value = check();
            if (value === undefined && nowUs() < deadline)
                return GLib.SOURCE_CONTINUE;
            this._sources.delete(id);
            reply(value === undefined ? timedOut() : value);
            return GLib.SOURCE_REMOVE;
        });
        this._sources.add(id);
    }

    MovePointerAsync([x, y], invocation) {
        this._pointerDevice().notify_absolute_motion(nowUs(), x, y);
        const answer = p => new GLib.Variant('(dd)', [p.x, p.y]);
        this._poll(POINTER_WAIT_MS,
            () => {
                const p = pointerNow();
                return Math.abs(p.x - x) < 1 && Math.abs(p.y - y) < 1 ? answer(p) : undefined;
            },
            () => answer(pointerNow()),
            value => invocation.return_value(value));
    }

    Button(button, pressed) {
        this._pointerDevice().notify_button(nowUs(), button,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
        if (pressed)
            this._heldButtons.add(button);
        else
            this._heldButtons.delete(button);
    }

    Key(keyval, pressed) {
        this._keyboardDevice().notify_keyval(nowUs(), keyval,
            pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
        if (pressed)
            this._heldKeys.add(keyval);
        else
            this._heldKeys.delete(keyval);
    }

    ScreenshotAsync([path], invocation) {
        let stream;
        try {
            stream = Gio.File.new_for_path(path).replace(null, false, Gio.FileCreateFlags.NONE, null);
        } catch (e) {
            logLine(`test screenshot: cannot write ${path}: ${e.message}`);
            invocation.return_value(new GLib.Variant('(b)', [false]));
            return;
        }
        const shooter = new Shell.Screenshot();
        shooter.screenshot(false, stream, (source, result) => {
            let ok = false;
            try {
                [ok] = source.screenshot_finish(result);
            } catch (e) {
                logLine(`test screenshot failed: ${e.message}`);
            }
            try {
                stream.close(null);
            } catch (e) {
                ok = false;
            }
            invocation.return_value(new GLib.Variant('(b)', [ok]));
        });
    }

    State() {
        // The shell's own view of the monitors, beside the extension's.
        const shellMonitors = Main.layoutManager.monitors.map(m => ({
            index: m.index,
            x: m.x,
            y: m.y,
            width: m.width,
            height: m.height,
            scale: m.geometry_scale,
            primary: m.index === Main.layoutManager.primaryIndex,
        }));
        const state = {
            pointer: pointerNow(),
            stage: {width: global.stage.width, height: global.stage.height},
            scaleFactor: St.ThemeContext.get_for_stage(global.stage).scale_factor,
            overview: Main.overview.visible,
            shellMonitors,
            ...this._controller.state(),
        };
        return JSON.stringify(state);
    }

    QuietAsync([idleMs, timeoutMs], invocation) {
        // From the call on: a change made just before it may not have
        // painted its first frame yet.
        const since = nowUs();
        this._poll(timeoutMs,
            () => (nowUs() - Math.max(this._lastPaintUs, since) >= idleMs * 1000 ? true : undefined),
            () => false,
            quiet => invocation.return_value(new GLib.Variant('(b)', [quiet])));
    }

    StartFrameLog() {
        this._endFrameLog();
        const log = {views: [], frames: [], open: new Map(), ids: []};
        const viewIndex = view => {
            const i = log.views.indexOf(view);
            return i >= 0 ? i : log.views.push(view) - 1;
        };
        log.ids.push(global.stage.connect('before-update', (stage, view) => {
            log.open.set(view, {start: nowUs(), painted: false});
        }));
        log.ids.push(global.stage.connect('after-paint', (stage, view) => {
            const frame = log.open.get(view);
            if (frame)
                frame.painted = true;
        }));
        log.ids.push(global.stage.connect('after-update', (stage, view) => {
            const frame = log.open.get(view);
            if (!frame)
                return;
            log.open.delete(view);
            const [x, y] = global.get_pointer();
            log.frames.push([viewIndex(view), frame.start, nowUs(), frame.painted ? 1 : 0, x, y]);
        }));
        this._frameLog = log;
    }

    TakeFrameLog() {
        const log = this._frameLog;
        this._endFrameLog();
        if (!log)
            return JSON.stringify({views: [], frames: []});
        const views = log.views.map(view => {
            const r = new cairo.RectangleInt();
            view.get_layout(r);
            return {x: r.x, y: r.y, width: r.width, height: r.height, refreshRate: view.get_refresh_rate()};
        });
        return JSON.stringify({views, frames: log.frames});
    }

    _endFrameLog() {
        for (const id of this._frameLog?.ids ?? [])
            global.stage.disconnect(id);
        this._frameLog = null;
    }

    ThrowLater(message) {
        const id = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._sources.delete(id);
            throw new Error(message);
        });
        this._sources.add(id);
    }
}

import GLib from 'gi://GLib';
import Clutter from 'gi://Clutter';

// The same idea as the shell's own pointer watcher: the pointer is read on a
// short interval while the user is active, and not at all once the idle
// monitor says the user has been idle a moment. Unlike the shell's, it also
// reports a change of the modifier keys alone, which lets the badges take
// the pointer while Alt or Ctrl is held.
const IDLE_MS = 1000;
const MODIFIERS = Clutter.ModifierType.SHIFT_MASK | Clutter.ModifierType.CONTROL_MASK |
    Clutter.ModifierType.MOD1_MASK | Clutter.ModifierType.SUPER_MASK | Clutter.ModifierType.BUTTON1_MASK;

export class PointerWatch {
    constructor(intervalMs, onSample) {
        this._interval = intervalMs;
        this._onSample = onSample;
        this._timeout = 0;
        this._last = null;
        this._monitor = global.backend.get_core_idle_monitor();
        this._idleWatch = this._monitor.add_idle_watch(IDLE_MS, () => this._becameIdle());
        this._activeWatch = 0;
        if (this._monitor.get_idletime() > IDLE_MS)
            this._becameIdle();
        else
            this._start();
        this._poll();
    }

    // The latest sample: [x, y, modifiers].
    current() {
        return this._last;
    }

    // Whether the pointer is being polled now: for tests of the rest state.
    polling() {
        return this._timeout !== 0;
    }

    destroy() {
        this._stop();
        this._monitor.remove_watch(this._idleWatch);
        if (this._activeWatch)
            this._monitor.remove_watch(this._activeWatch);
        this._activeWatch = 0;
        this._onSample = null;
    }

    _becameIdle() {
        this._stop();
        if (!this._activeWatch) {
            this._activeWatch = this._monitor.add_user_active_watch(() => {
                // A user-active watch fires once and is gone.
                this._activeWatch = 0;
                this._start();
                this._poll();
            });
        }
    }

    _start() {
        if (this._timeout)
            return;
        this._timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, this._interval, () => {
            this._poll();
            return GLib.SOURCE_CONTINUE;
        });
        GLib.Source.set_name_by_id(this._timeout, '[vantora] pointer');
    }

    _stop() {
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = 0;
    }

    _poll() {
        const [x, y, mods] = global.get_pointer();
        const modifiers = mods & MODIFIERS;
        const last = this._last;
        if (last && last[0] === x && last[1] === y && last[2] === modifiers)
            return;
        this._last = [x, y, modifiers];
        this._onSample?.(x, y, modifiers);
    }
}

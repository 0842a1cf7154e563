import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import {logOnce} from './log.js';

// A hot-plug or a new arrangement comes as several changes in a row: the
// list is read once they have settled.
const SETTLE_MS = 100;

// The shell's monitors with the connector each one is on ("DP-1"), which the
// program needs to read the monitor's EDID. Only the display configuration
// service knows connectors; it lives in this very process, so it is asked
// asynchronously: a blocking call would wait for ourselves.
export class Monitors {
    constructor(onChanged) {
        this._onChanged = onChanged;
        this._list = [];
        this._settle = 0;
        this._cancellable = new Gio.Cancellable();
        this._layoutId = Main.layoutManager.connect('monitors-changed', () => this._schedule());
        this._workAreasId = global.display.connect('workareas-changed', () => this._schedule());
        // The service comes up after extensions are enabled at the shell's
        // start: read once it is there, and again if it ever comes back.
        this._watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, 'org.gnome.Mutter.DisplayConfig',
            Gio.BusNameWatcherFlags.NONE, () => this._read(), null);
    }

    list() {
        return this._list;
    }

    destroy() {
        this._cancellable.cancel();
        Gio.bus_unwatch_name(this._watch);
        if (this._settle)
            GLib.source_remove(this._settle);
        this._settle = 0;
        Main.layoutManager.disconnect(this._layoutId);
        global.display.disconnect(this._workAreasId);
        this._onChanged = null;
    }

    _schedule() {
        if (this._settle)
            GLib.source_remove(this._settle);
        this._settle = GLib.timeout_add(GLib.PRIORITY_DEFAULT, SETTLE_MS, () => {
            this._settle = 0;
            this._read();
            return GLib.SOURCE_REMOVE;
        });
    }

    _read() {
        Gio.DBus.session.call('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
            'org.gnome.Mutter.DisplayConfig', 'GetCurrentState', null, null,
            Gio.DBusCallFlags.NONE, -1, this._cancellable, (connection, result) => {
                let state = null;
                try {
                    state = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    if (e.matches?.(Gio.IOErrorEnum, Gio.IOErrorEnum.CANCELLED))
                        return;
                    logOnce('display-config', `the shell's display configuration cannot be read (${e.message}); monitors go by their numbers`);
                }
                this._publish(describeMonitors(state));
            });
    }

    _publish(list) {
        if (!this._onChanged)
            return;
        if (JSON.stringify(list) === JSON.stringify(this._list))
            return;
        this._list = list;
        this._onChanged(list);
    }
}

// The physical monitors of the display configuration's state, by where
// their logical monitor lies: (serial, monitors, logical monitors, properties).
function physicalMonitors(state) {
    const found = [];
    if (!state)
        return found;
    const [, monitors, logicalMonitors] = state;
    for (const [[connector], modes, properties] of monitors) {
        const current = modes.find(mode => mode[6]?.['is-current']?.deepUnpack?.());
        const nameVariant = properties['display-name'];
        found.push({
            connector,
            refresh: current ? current[3] : 0,
            displayName: nameVariant ? nameVariant.deepUnpack() : '',
            logical: null,
        });
    }
    for (const [x, y, , , , members] of logicalMonitors) {
        for (const [connector] of members) {
            const monitor = found.find(m => m.connector === connector);
            if (monitor)
                monitor.logical = {x, y};
        }
    }
    return found;
}

export function describeMonitors(state) {
    const physical = physicalMonitors(state);
    const manager = global.backend.get_monitor_manager();
    return Main.layoutManager.monitors.map(monitor => {
        // Mirrored monitors share a logical monitor: the first connector
        // names it.
        let match = physical.find(m => {
            try {
                return manager.get_monitor_for_connector(m.connector) === monitor.index;
            } catch (e) {
                return false;
            }
        });
        match ??= physical.find(m => m.logical && m.logical.x === monitor.x && m.logical.y === monitor.y);
        const work = Main.layoutManager.getWorkAreaForMonitor(monitor.index);
        return {
            index: monitor.index,
            connector: match ? match.connector : `monitor-${monitor.index}`,
            x: monitor.x,
            y: monitor.y,
            width: monitor.width,
            height: monitor.height,
            scale: monitor.geometry_scale,
            refresh: match ? match.refresh : 0,
            primary: monitor.index === Main.layoutManager.primaryIndex,
            workArea: {x: work.x, y: work.y, width: work.width, height: work.height},
            displayName: match ? match.displayName : '',
        };
    });
}

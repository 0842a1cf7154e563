import Gio from 'gi://Gio';

import {BadgeLayer} from './badges.js';
import {ShellBus, monitorsVariant} from './bus.js';
import {CardLayer} from './cards.js';
import {extensionFolder} from './compat.js';
import {HotKeys} from './keys.js';
import {logLine, logOnce} from './log.js';
import {TopBarMenu} from './menu.js';
import {Monitors} from './monitors.js';
import {PointerWatch} from './pointer.js';
// test-build-begin
import {TestInterface} from './testing.js';
// test-build-end

const SCHEMA = 'app.halcott.vantora.shell';
// As often as the program reads the pointer elsewhere: 1/30 s.
const POINTER_INTERVAL_MS = 33;

function settings() {
    const folder = extensionFolder().get_child('schemas');
    const source = Gio.SettingsSchemaSource.new_from_directory(folder.get_path(),
        Gio.SettingsSchemaSource.get_default(), false);
    return new Gio.Settings({settings_schema: source.lookup(SCHEMA, true)});
}

// Vantora's hands in the shell: it shows what the program sends, follows the
// pointer itself, and shows nothing of the program's while the program does
// not run.
export default class VantoraExtension {
    constructor(metadata) {
        this._metadata = metadata;
    }

    enable() {
        this._badgeSettings = null;
        this._badgeEntries = [];
        this._pointer = null;
        this._settings = settings();
        this._monitors = new Monitors(list => this._monitorsChanged(list));
        this._badges = new BadgeLayer({
            onMoved: (connector, x, y) => this._bus.emit('BadgeMoved', 'sdd', [connector, x, y]),
            onMenuRequested: () => this._menu.open(),
        });
        this._cards = new CardLayer();
        this._menu = new TopBarMenu({
            onActivated: id => this._bus.emit('MenuActivated', 's', [id]),
            onOpening: () => this._bus.emit('MenuOpening'),
        });
        this._keys = new HotKeys(this._settings, {
            onPressed: name => this._bus.emit('HotKeyPressed', 's', [name]),
            onState: (name, state, detail) => this._bus.emit('HotKeyState', 'sss', [name, state, detail]),
        });
        this._bus = new ShellBus(this);
        // test-build-begin
        this._test = new TestInterface(this);
        // test-build-end
        logLine(`extension ${this._metadata?.uuid ?? ''} on`);
    }

    disable() {
        // test-build-begin
        this._test?.destroy();
        this._test = null;
        // test-build-end
        this._bus.destroy();
        this._followPointer(false);
        this._keys.destroy();
        this._menu.destroy();
        this._cards.destroy();
        this._badges.destroy();
        this._monitors.destroy();
        this._settings = null;
        logLine('extension off');
    }

    // What the bus asks for, already checked.

    monitors() {
        return this._monitors.list();
    }

    setBadges(settings, entries) {
        const known = new Set(this._monitors.list().map(m => m.connector));
        const kept = entries.filter(entry => {
            if (known.has(entry.connector))
                return true;
            logOnce(`unknown:${entry.connector}`, `no monitor on connector "${entry.connector}": its badge is left out`);
            return false;
        });
        this._badgeSettings = settings;
        this._badgeEntries = kept;
        this._badges.setBadges(settings, kept);
        this._followPointer(settings.shown && kept.length > 0);
        // Fresh badges show the pointer from their first frame.
        const last = this._pointer?.current();
        if (last)
            this._badges.setPointer(...last);
    }

    showCards(cards, timings) {
        const known = this._monitors.list();
        const kept = cards.filter(card => {
            if (known.some(m => m.connector === card.connector))
                return true;
            logOnce(`unknown:${card.connector}`, `no monitor on connector "${card.connector}": its card is left out`);
            return false;
        });
        this._cards.show(kept, timings, known);
    }

    hideCards() {
        this._cards.hide();
    }

    setMenu(layout) {
        this._menu.setLayout(layout);
    }

    openMenu() {
        this._menu.open();
    }

    setHotKeys(names) {
        this._keys.hold(names);
    }

    // The program quit or crashed: nothing of it stays on screen.
    programGone() {
        this._followPointer(false);
        this._badgeSettings = null;
        this._badgeEntries = [];
        this._badges.setBadges({shown: false, compact: false, colour: '#000000', mouseOn: '%1'}, []);
        this._cards.hide();
        this._menu.setLayout(null);
        this._keys.hold([]);
    }

    state() {
        return {
            program: this._bus.programRunning(),
            monitors: this._monitors.list(),
            polling: this._pointer?.polling() ?? false,
            badges: this._badges.state(),
            cards: this._cards.state(),
            menu: this._menu.state(),
        };
    }

    _monitorsChanged(list) {
        this._badges.setMonitors(list);
        this._bus?.emit('MonitorsChanged', 'aa{sv}', [monitorsVariant(list)]);
    }

    _followPointer(follow) {
        if (follow && !this._pointer) {
            this._pointer = new PointerWatch(POINTER_INTERVAL_MS,
                (x, y, modifiers) => this._badges.setPointer(x, y, modifiers));
        } else if (!follow && this._pointer) {
            this._pointer.destroy();
            this._pointer = null;
        }
    }
}

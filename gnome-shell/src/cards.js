import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import {CardOverlay} from './card.js';
import {CARD_FADE_MS, CARD_VISIBLE_MS} from './style.js';

// The fade running on each overlay.
const fades = new Map();

function stopFade(actor) {
    const timeline = fades.get(actor);
    fades.delete(actor);
    timeline?.stop();
}

// Fades an actor's opacity linearly from where it is, on the actor's own
// frame clock, then calls done(). Not with the shell's ease(): it skips
// every fade wherever the shell turns its own animations off (software
// rendering), and the program fades regardless.
function fade(actor, to, ms, done = () => {}) {
    stopFade(actor);
    const from = actor.opacity;
    if (!(ms > 0) || from === to) {
        actor.opacity = to;
        done();
        return;
    }
    const timeline = new Clutter.Timeline({actor, duration: ms});
    timeline.connect('new-frame', () => {
        actor.opacity = Math.round(from + (to - from) * timeline.get_progress());
    });
    timeline.connect('completed', () => {
        fades.delete(actor);
        actor.opacity = to;
        done();
    });
    fades.set(actor, timeline);
    timeline.start();
}

// Identify: a dimmed overlay with a card on every monitor asked for. The set
// fades in, stays, fades out and is gone, every actor with it.
export class CardLayer {
    constructor() {
        this._shown = [];
        this._leaving = [];
        this._timer = 0;
        this._fadeMs = CARD_FADE_MS;
    }

    // cards: [{connector, title, subtitle, colour}]; options: {visibleMs,
    // fadeMs}; monitors: the list the connectors are looked up in. Replaces
    // the cards of an earlier call that have not begun to fade out; those
    // fading out carry on.
    show(cards, options, monitors) {
        this._stopTimer();
        const replaced = this._shown;
        this._shown = [];
        this._drop(replaced);
        const visibleMs = options?.visibleMs ?? CARD_VISIBLE_MS;
        this._fadeMs = options?.fadeMs ?? CARD_FADE_MS;
        for (const card of cards) {
            const monitor = (monitors ?? []).find(m => m.connector === card.connector);
            if (!monitor)
                continue;
            const overlay = new CardOverlay({...card, monitor});
            Main.layoutManager.addTopChrome(overlay, {affectsInputRegion: false});
            fade(overlay, 255, this._fadeMs);
            this._shown.push(overlay);
        }
        if (this._shown.length === 0)
            return;
        this._timer = GLib.timeout_add(GLib.PRIORITY_DEFAULT, visibleMs, () => {
            this._timer = 0;
            this._fadeOut();
            return GLib.SOURCE_REMOVE;
        });
        GLib.Source.set_name_by_id(this._timer, '[vantora] identify');
    }

    // Everything off the screen at once.
    hide() {
        this._stopTimer();
        const all = [...this._shown, ...this._leaving];
        this._shown = [];
        this._leaving = [];
        this._drop(all);
    }

    destroy() {
        this.hide();
    }

    state() {
        return [
            ...this._shown.map(o => ({...o.state(), leaving: false})),
            ...this._leaving.map(o => ({...o.state(), leaving: true})),
        ];
    }

    _fadeOut() {
        const leaving = this._shown;
        this._shown = [];
        for (const overlay of leaving) {
            this._leaving.push(overlay);
            // From wherever a fade in has got to.
            fade(overlay, 0, this._fadeMs, () => {
                // Not when hide() has taken it already.
                if (!this._leaving.includes(overlay))
                    return;
                this._leaving = this._leaving.filter(o => o !== overlay);
                overlay.destroy();
            });
        }
    }

    _drop(overlays) {
        for (const overlay of overlays) {
            stopFade(overlay);
            overlay.destroy();
        }
    }

    _stopTimer() {
        if (this._timer)
            GLib.source_remove(this._timer);
        this._timer = 0;
    }
}

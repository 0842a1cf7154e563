import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import GObject from 'gi://GObject';
import St from 'gi://St';

import {ANGLE_MS, ARROW_STEPS, BACKGROUND_STEPS, BAR_HEIGHT, BAR_RIM, COMPACT_BAR_WIDTH, COMPACT_PADDING, CONTENT_SPACING, Curve, FILL_MS, FILL_STEPS_PER_PIXEL, FULL_BAR_WIDTH, FULL_PADDING, GLYPH_FRAME_SIDE, GLYPH_SIDE, GLYPH_STEPS, GLYPH_TO_BAR, HERE_MS, INDICATOR_TOP, LINE_FONT, LINE_MS, LINE_SPACING, LINE_TEXT_OPACITY, PILL_HEIGHT, PILL_IDLE, PILL_LIT_ALPHA, PILL_RADIUS, RIM, RING_IDLE_ALPHA, RING_LIT_ALPHA, SMALLEST_VISIBLE_MOVE, TEXT, TEXT_FONT, TRACK, TextLine, ease, mixColours, parseColour, setSource, withAlpha} from './style.js';

// Cairo's own numbers for the few enums used here.
const FILL_RULE_EVEN_ODD = 1;
const LINE_CAP_ROUND = 1;
const LINE_JOIN_ROUND = 1;

export const Glyph = Object.freeze({CURSOR: 'cursor', ARROW: 'arrow', MONITOR: 'monitor'});

// Stage pixels a logical pixel: the shell's scale factor where the stage
// is in device pixels, 1 where monitors scale their own views.
export function uiScale() {
    const factor = St.ThemeContext.get_for_stage(global.stage).scale_factor;
    return factor > 0 ? factor : 1;
}

function nowMs() {
    return GLib.get_monotonic_time() / 1000;
}

function clamp01(v) {
    return Math.min(Math.max(v, 0), 1);
}

function fadeStep(value, steps) {
    return Math.round(clamp01(value) * steps);
}

// The bar's coloured part as a fraction of it: 0…1, NaN counting as empty.
export function filledFraction(fill) {
    return fill > 0 ? Math.min(fill, 1) : 0;
}

// The arrow's step nearest an angle (counter-clockwise from the right, any
// number of turns).
export function arrowStep(angle) {
    if (!Number.isFinite(angle))
        return 0;
    const turns = angle / (2 * Math.PI);
    return Math.round((turns - Math.floor(turns)) * ARROW_STEPS) % ARROW_STEPS;
}

// Where the parts of a badge lie, in its own logical pixels; they never move.
export function badgeGeometry(compact) {
    const padding = compact ? COMPACT_PADDING : FULL_PADDING;
    const barWidth = compact ? COMPACT_BAR_WIDTH : FULL_BAR_WIDTH;
    const indicatorWidth = Math.max(GLYPH_FRAME_SIDE, barWidth);
    return {
        padding,
        barWidth,
        indicatorWidth,
        glyph: {x: padding + (indicatorWidth - GLYPH_FRAME_SIDE) / 2, y: INDICATOR_TOP},
        bar: {x: padding + (indicatorWidth - barWidth) / 2, y: INDICATOR_TOP + GLYPH_FRAME_SIDE + GLYPH_TO_BAR},
        textLeft: padding + indicatorWidth + CONTENT_SPACING,
    };
}

// How far the arrow's ink reaches from the centre of its box: how far its
// farthest point travels per radian it turns.
// As the program's badges away from the pointer: about six frames a second.
const LOW_RATE_MS = 160;

const ARROW_TAIL = 0.92;
const ARROW_PEN = 0.14;
const ARROW_REACH = (ARROW_TAIL - 0.5 + ARROW_PEN / 2) * GLYPH_SIDE;

// One value changing over time, read at whatever time a frame asks.
class Tween {
    constructor(from, to, start, duration, curve) {
        this.from = from;
        this.to = to;
        this.start = start;
        this.duration = duration;
        this.curve = curve;
    }

    runsAt(now) {
        return now < this.start + this.duration;
    }

    valueAt(now) {
        if (!this.runsAt(now))
            return this.to;
        const progress = this.duration > 0 ? (now - this.start) / this.duration : 1;
        return this.from + (this.to - this.from) * ease(this.curve, progress);
    }
}

// A value on screen and the change it is making, if any.
class Animated {
    constructor(value = 0) {
        this.value = value;
        this.change = null;
        this.running = false;
    }

    // Where the value comes to rest.
    settled() {
        return this.running ? this.change.to : this.value;
    }
}

// The program's toolkit draws a curve as the polygon it flattens it to: cut
// in halves until each piece is flat to a quarter of a device pixel, its
// corners on 64ths of a device pixel. Shapes traced the same way cover the
// same part of each pixel at their edges.
const KAPPA = 0.5522847498;
const FLATNESS = 0.25;
const SUBPIXELS = 64;

// Traces shapes into a Cairo path as the toolkit flattens them, at a scale
// in device pixels a logical pixel.
export class Tracer {
    constructor(cr, scale) {
        this._cr = cr;
        this._scale = scale;
        this._threshold = FLATNESS / scale;
        this._x = 0;
        this._y = 0;
    }

    _snap(v) {
        return Math.round(v * this._scale * SUBPIXELS) / (this._scale * SUBPIXELS);
    }

    moveTo(x, y) {
        this._cr.moveTo(this._snap(x), this._snap(y));
        this._x = x;
        this._y = y;
    }

    lineTo(x, y) {
        this._cr.lineTo(this._snap(x), this._snap(y));
        this._x = x;
        this._y = y;
    }

    curveTo(x2, y2, x3, y3, x4, y4) {
        const stack = [[this._x, this._y, x2, y2, x3, y3, x4, y4, 9]];
        while (stack.length > 0) {
            const b = stack[stack.length - 1];
            const [bx1, by1, bx2, by2, bx3, by3, bx4, by4, level] = b;
            const y4y1 = by4 - by1;
            const x4x1 = bx4 - bx1;
            let l = Math.abs(x4x1) + Math.abs(y4y1);
            let d;
            if (l > 1) {
                d = Math.abs(x4x1 * (by1 - by2) - y4y1 * (bx1 - bx2)) +
                    Math.abs(x4x1 * (by1 - by3) - y4y1 * (bx1 - bx3));
            } else {
                d = Math.abs(bx1 - bx2) + Math.abs(by1 - by2) + Math.abs(bx1 - bx3) + Math.abs(by1 - by3);
                l = 1;
            }
            if (d < this._threshold * l || level === 0) {
                this._cr.lineTo(this._snap(bx4), this._snap(by4));
                stack.pop();
                continue;
            }
            // The first half on top, the second below it.
            const split = (a1, a2, a3, a4) => {
                const c = (a2 + a3) * 0.5;
                const f2 = (a1 + a2) * 0.5;
                const s3 = (a3 + a4) * 0.5;
                const f3 = (f2 + c) * 0.5;
                const s2 = (s3 + c) * 0.5;
                const m = (f3 + s2) * 0.5;
                return [[a1, f2, f3, m], [m, s2, s3, a4]];
            };
            const [fx, sx] = split(bx1, bx2, bx3, bx4);
            const [fy, sy] = split(by1, by2, by3, by4);
            stack[stack.length - 1] = [sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3], level - 1];
            stack.push([fx[0], fy[0], fx[1], fy[1], fx[2], fy[2], fx[3], fy[3], level - 1]);
        }
        this._x = x4;
        this._y = y4;
    }

    close() {
        this._cr.closePath();
    }

    // The toolkit's rounded rectangle: from the middle of the left edge,
    // clockwise on screen, a quarter ellipse at each corner.
    roundedRectangle(x, y, width, height, xRadius, yRadius = xRadius) {
        const rx = Math.min(Math.max(xRadius, 0), width / 2);
        const ry = Math.min(Math.max(yRadius, 0), height / 2);
        if (!(width > 0) || !(height > 0))
            return;
        if (!(rx > 0) || !(ry > 0)) {
            this.moveTo(x, y);
            this.lineTo(x + width, y);
            this.lineTo(x + width, y + height);
            this.lineTo(x, y + height);
            this.close();
            return;
        }
        const kx = rx * KAPPA;
        const ky = ry * KAPPA;
        const right = x + width;
        const bottom = y + height;
        this.moveTo(x, y + ry);
        this.curveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
        this.lineTo(right - rx, y);
        this.curveTo(right - rx + kx, y, right, y + ry - ky, right, y + ry);
        this.lineTo(right, bottom - ry);
        this.curveTo(right, bottom - ry + ky, right - rx + kx, bottom, right - rx, bottom);
        this.lineTo(x + rx, bottom);
        this.curveTo(x + rx - kx, bottom, x, bottom - ry + ky, x, bottom - ry);
        this.close();
    }

    // A capsule: a rounded rectangle rounded by half its smaller side.
    capsule(x, y, width, height) {
        const r = Math.min(width, height) / 2;
        this.roundedRectangle(x, y, width, height, r, r);
    }
}

export function roundedRectangle(cr, x, y, width, height, radius, scale) {
    new Tracer(cr, scale).roundedRectangle(x, y, width, height, radius, radius);
}

function capsule(cr, x, y, width, height, scale) {
    new Tracer(cr, scale).capsule(x, y, width, height);
}

// The glyphs, drawn in a GLYPH_SIDE square box whose top-left is (x, y).

function drawCursor(cr, x, y) {
    const s = GLYPH_SIDE;
    const at = (u, v) => [x + u * s, y + v * s];
    const [tx, ty] = at(0.40, 0.30);
    const unit = 0.68 * s / 18.5;
    cr.newPath();
    cr.moveTo(tx, ty);
    for (const [px, py] of [[0, 16], [4, 12.2], [6.8, 18.5], [9.4, 17.4], [6.6, 11.2], [12, 11.2]])
        cr.lineTo(tx + px * unit, ty + py * unit);
    cr.closePath();
    cr.setLineCap(LINE_CAP_ROUND);
    cr.setLineJoin(LINE_JOIN_ROUND);
    cr.fillPreserve();
    cr.setLineWidth(0.07 * s);
    cr.stroke();
    for (const [from, to] of [[at(0.40, 0.18), at(0.40, 0.03)], [at(0.28, 0.30), at(0.13, 0.30)],
        [at(0.31, 0.21), at(0.19, 0.09)]]) {
        cr.moveTo(...from);
        cr.lineTo(...to);
    }
    cr.setLineWidth(0.09 * s);
    cr.stroke();
}

function drawArrowUp(cr, x, y) {
    const s = GLYPH_SIDE;
    const at = (u, v) => [x + u * s, y + v * s];
    cr.newPath();
    cr.moveTo(...at(0.5, ARROW_TAIL));
    cr.lineTo(...at(0.5, 0.1));
    cr.moveTo(...at(0.17, 0.43));
    cr.lineTo(...at(0.5, 0.1));
    cr.lineTo(...at(0.83, 0.43));
    cr.setLineCap(LINE_CAP_ROUND);
    cr.setLineJoin(LINE_JOIN_ROUND);
    cr.setLineWidth(ARROW_PEN * s);
    cr.stroke();
}

function drawMonitor(cr, x, y, scale) {
    const s = GLYPH_SIDE;
    const at = (u, v) => [x + u * s, y + v * s];
    cr.setLineCap(LINE_CAP_ROUND);
    cr.setLineJoin(LINE_JOIN_ROUND);
    cr.setLineWidth(0.1 * s);
    cr.newPath();
    const [left, top] = at(0.05, 0.14);
    const [right, bottom] = at(0.95, 0.72);
    roundedRectangle(cr, left, top, right - left, bottom - top, 0.08 * s, scale);
    cr.stroke();
    cr.moveTo(...at(0.28, 0.88));
    cr.lineTo(...at(0.72, 0.88));
    cr.stroke();
    const [sl, st] = at(0.43, 0.72);
    const [sr, sb] = at(0.57, 0.86);
    cr.rectangle(sl, st, sr - sl, sb - st);
    cr.fill();
}

// One glyph in the frame, white, with an opacity: the arrow turned to its
// step about the frame's centre.
function drawGlyph(cr, glyph, step, opacity, scale) {
    const alpha = Math.round(clamp01(opacity) * 255);
    if (alpha === 0)
        return;
    const box = (GLYPH_FRAME_SIDE - GLYPH_SIDE) / 2;
    cr.save();
    cr.pushGroup();
    cr.setSourceRGBA(...TEXT);
    if (glyph === Glyph.ARROW) {
        // The screen turns clockwise for a positive angle; the arrow's angle
        // is counter-clockwise from the right, and it points up to begin with.
        const centre = GLYPH_FRAME_SIDE / 2;
        cr.translate(centre, centre);
        cr.rotate(Math.PI / 2 - 2 * Math.PI * step / ARROW_STEPS);
        cr.translate(-centre, -centre);
        drawArrowUp(cr, box, box);
    } else if (glyph === Glyph.CURSOR) {
        drawCursor(cr, box, box);
    } else {
        drawMonitor(cr, box, box, scale);
    }
    cr.popGroupToSource();
    cr.paintWithAlpha(alpha / 255);
    cr.restore();
}

function sameName(a, b) {
    if ((a === null) !== (b === null))
        return false;
    return a === b || a.normalize('NFC') === b.normalize('NFC');
}

function sameKey(a, b) {
    if (!a || !b)
        return false;
    return Object.keys(a).every(k => a[k] === b[k]);
}

// One badge: a capsule holding a glyph over a distance bar and, unless
// compact, the display's label over a line naming the display that holds
// the pointer. Drawn in three layers, so that a moving pointer redraws only
// the glyph and the bar: the pill with its text, the glyph, the bar.
//
// Changes animate on the frame clock of the badge's own stage view, only
// while one runs; each layer is drawn again only when its picture changes
// by a step that shows. A badge off the stage settles at once.
export const Badge = GObject.registerClass(
class Badge extends St.Widget {
    // text: the badge's own line; mouseOn: the "Mouse on %1" line's form;
    // onResized(width): its width changed, which its owner places; unit:
    // stage pixels a logical pixel (the shell's scale factor where the stage
    // is in device pixels).
    _init({text, compact, colour, mouseOn = 'Mouse on %1', onResized = null, unit = uiScale()}) {
        super._init({reactive: false, height: PILL_HEIGHT * unit});
        this._unit = unit;
        this._compact = compact;
        this._geometry = badgeGeometry(compact);
        this._text = text;
        this._textLine = compact ? null : new TextLine(text, TEXT_FONT);
        this._mouseOn = mouseOn;
        this._lineText = '';
        this._line = null;
        this._lineShown = false;
        this._active = parseColour(colour);
        this._colourText = colour;
        this._onResized = onResized;
        this._fittingWidth = 0;

        // What the layer computes, and what is on screen moving towards it.
        this._model = {here: false, name: null, fill: 0, angle: null};
        this._lastFrame = -Infinity;
        this._lateSource = 0;
        this._here = new Animated(0);
        this._angle = new Animated(0);
        this._angleShown = false;
        this._fill = new Animated(0);
        this._lineMix = new Animated(0);
        this._glyph = Glyph.MONITOR;
        this._fadingGlyph = Glyph.MONITOR;
        this._glyphMix = new Animated(1);
        this._timeline = null;
        this._destroyed = false;
        this._painted = false;

        this._background = new St.DrawingArea({reactive: false});
        this._background.connect('repaint', area => this._repaint(area, cr => this._paintBackground(cr)));
        this._glyphArea = new St.DrawingArea({
            reactive: false, width: GLYPH_FRAME_SIDE * unit, height: GLYPH_FRAME_SIDE * unit,
        });
        this._glyphArea.connect('repaint', area => this._repaint(area, cr => this._paintGlyph(cr)));
        this._barArea = new St.DrawingArea({
            reactive: false, width: this._geometry.barWidth * unit, height: BAR_HEIGHT * unit,
        });
        this._barArea.connect('repaint', area => this._repaint(area, cr => this._paintBar(cr)));
        this.add_child(this._background);
        this.add_child(this._glyphArea);
        this.add_child(this._barArea);
        this._drawn = {background: null, glyph: null, bar: null};

        this.connect('notify::mapped', () => {
            if (!this.mapped) {
                this._painted = false;
                this._settle();
            }
            this._placeParts();
            this._refresh();
        });
        if (GObject.signal_lookup('stage-views-changed', Clutter.Actor.$gtype))
            this.connect('stage-views-changed', () => this._placeParts());
        if (GObject.signal_lookup('resource-scale-changed', Clutter.Actor.$gtype)) {
            this.connect('resource-scale-changed', () => {
                // A drawing area takes its resolution when it is allocated:
                // a repaint alone would draw at the old one, stretched.
                for (const area of [this._background, this._glyphArea, this._barArea])
                    area.queue_relayout();
                this._placeParts();
                this._refresh();
            });
        }
        this.connect('destroy', () => this._dispose());

        this._followLine();
        this._placeParts();
    }

    // Stage pixels a logical pixel.
    get unit() {
        return this._unit;
    }

    get compact() {
        return this._compact;
    }

    get text() {
        return this._text;
    }

    // The width the badge takes now; and without the "Mouse on" line, as it
    // is first placed.
    get fittingWidth() {
        return this._fittingWidth;
    }

    get baseWidth() {
        return this._widthFor(false);
    }

    get colour() {
        return this._colourText;
    }

    setColour(colour) {
        if (colour === this._colourText)
            return;
        this._colourText = colour;
        this._active = parseColour(colour);
        this._refresh();
    }

    setMouseOn(form) {
        if (form === this._mouseOn)
            return;
        this._mouseOn = form;
        this._followLine();
    }

    // What the badge shows: whether the pointer is on its monitor, the name
    // of the monitor that holds it (null for none), the bar's fill (0…1) and
    // the arrow's angle (radians counter-clockwise from the right; null
    // without an arrow). Only values that differ do anything; returns
    // whether any did.
    update({here, name, fill, angle}) {
        const model = this._model;
        const hereChanges = here !== model.here;
        const nameChanges = !sameName(name, model.name);
        // Exact on purpose: no tolerance.
        const fillChanges = fill !== model.fill;
        const angleChanges = angle !== model.angle;
        // All stored before any is followed: each reads this update's values.
        model.here = here;
        model.name = name;
        model.fill = fill;
        model.angle = angle;
        if (hereChanges)
            this._followHere();
        if (nameChanges)
            this._followLine();
        if (fillChanges)
            this._followFill();
        if (angleChanges)
            this._followAngle();
        return hereChanges || nameChanges || fillChanges || angleChanges;
    }

    isAnimating() {
        return [this._here, this._lineMix, this._fill, this._angle, this._glyphMix].some(a => a.running);
    }

    // The badge as it is drawn now, for tests.
    shown() {
        return {
            here: this._here.value,
            angle: this._angleShown || this._glyph === Glyph.ARROW ? this._angle.value : null,
            fill: this._fill.value,
            line: this._lineMix.value,
            lineText: this._lineShown ? this._lineText : null,
            glyph: this._glyph,
            animating: this.isAnimating(),
            timeline: Boolean(this._timeline?.is_playing()) || this._lateSource !== 0,
        };
    }

    // Device pixels a logical pixel: what the program calls its pixel ratio.
    _scale() {
        const scale = this.get_resource_scale();
        return this._unit * (scale > 0 ? scale : 1);
    }

    // Device pixels a logical pixel on the view the badge is on; the
    // drawing's resolution, the resource scale, is this rounded up.
    _viewScale() {
        const views = this.peek_stage_views?.() ?? [];
        const scale = Math.max(0, ...views.map(view => view.get_scale()));
        return scale > 0 ? this._unit * scale : this._scale();
    }

    // Whole device pixels for the parts, so none is drawn between two.
    _placeParts() {
        const scale = this._viewScale();
        const snap = v => Math.round(v * scale) / scale * this._unit;
        const g = this._geometry;
        this._glyphArea.set_position(snap(g.glyph.x), snap(g.glyph.y));
        this._barArea.set_position(snap(g.bar.x), snap(g.bar.y));
    }

    // Changes animate only on a badge that has been on screen: a fresh one
    // shows its first values from its first frame.
    _live() {
        return this.mapped && this._painted && !this._destroyed;
    }

    _visible(distance) {
        // NaN counts as not visible.
        return distance * this._scale() >= SMALLEST_VISIBLE_MOVE;
    }

    _animate(value, to, ms, curve) {
        if (!this._live() || value.value === to) {
            value.value = to;
            value.running = false;
            this._refresh();
            return;
        }
        // From what is on screen, so an interrupted change carries on smoothly.
        value.change = new Tween(value.value, to, nowMs(), ms, curve);
        value.running = true;
        this._refresh();
    }

    _settle() {
        for (const a of [this._here, this._lineMix, this._fill, this._angle, this._glyphMix]) {
            if (a.running) {
                a.value = a.change.to;
                a.running = false;
            }
        }
    }

    _glyphFor() {
        if (this._model.here)
            return Glyph.CURSOR;
        return this._model.angle !== null ? Glyph.ARROW : Glyph.MONITOR;
    }

    _followHere() {
        this._animate(this._here, this._model.here ? 1 : 0, HERE_MS, Curve.EASE_IN_OUT);
        this._followGlyph(HERE_MS, Curve.EASE_IN_OUT);
        this._followLine();
    }

    _followAngle() {
        const angle = this._model.angle;
        if (angle !== null) {
            if (!this._angleShown) {
                // An arrow that appears starts at its angle; only a turn animates.
                this._angle.value = angle;
                this._angle.running = false;
                this._refresh();
            } else if (this._visible(Math.abs(angle - this._angle.settled()) * ARROW_REACH)) {
                this._animate(this._angle, angle, ANGLE_MS, Curve.LINEAR);
            }
        }
        // Without an angle the last one stays, for the arrow fading out.
        this._angleShown = angle !== null;
        this._followGlyph(ANGLE_MS, Curve.LINEAR);
    }

    _followFill() {
        const to = filledFraction(this._model.fill);
        // Against the bar on screen, so small steps add up until they show.
        if (this._visible(Math.abs(to - this._fill.settled()) * this._geometry.barWidth))
            this._animate(this._fill, to, FILL_MS, Curve.LINEAR);
    }

    _followGlyph(ms, curve) {
        const wanted = this._glyphFor();
        if (wanted === this._glyph)
            return;
        this._fadingGlyph = this._glyph;
        this._glyph = wanted;
        this._glyphMix.value = 0;
        this._glyphMix.running = false;
        this._animate(this._glyphMix, 1, ms, curve);
    }

    _widthFor(lineShown) {
        const g = this._geometry;
        const content = this._compact
            ? g.indicatorWidth
            : g.indicatorWidth + CONTENT_SPACING +
              Math.max(this._textLine.width, lineShown && this._line ? this._line.width : 0);
        return Math.ceil(content + 2 * g.padding);
    }

    _followLine() {
        if (!this._compact) {
            const name = this._model.name;
            const shown = !this._model.here && name !== null;
            if (shown) {
                const text = this._mouseOn.split('%1').join(name);
                if (text !== this._lineText) {
                    this._lineText = text;
                    this._line = new TextLine(text, LINE_FONT);
                    this._drawn.background = null;
                }
            }
            // A hidden line keeps its text while it fades out.
            if (shown !== this._lineShown) {
                this._lineShown = shown;
                this._animate(this._lineMix, shown ? 1 : 0, LINE_MS, Curve.EASE_IN_OUT);
            }
        }
        const width = this._widthFor(this._lineShown);
        if (width !== this._fittingWidth) {
            this._fittingWidth = width;
            this.set_width(width * this._unit);
            this._background.set_size(width * this._unit, PILL_HEIGHT * this._unit);
            this._onResized?.(width);
        }
        this._refresh();
    }

    // What each layer is drawn from, in the steps it is drawn in.
    _keys() {
        const scale = this._scale();
        const background = {
            here: fadeStep(this._here.value, BACKGROUND_STEPS),
            colour: this._colourText,
            line: 0,
            lineText: '',
            textRows: 0,
            lineRows: 0,
            width: this._fittingWidth,
            scale,
        };
        if (!this._compact) {
            background.line = fadeStep(this._lineMix.value, BACKGROUND_STEPS);
            [background.textRows, background.lineRows] = this._textRows(this._lineMix.value, scale);
            if (background.line > 0)
                background.lineText = this._lineText;
        }
        const mix = fadeStep(this._glyphMix.value, GLYPH_STEPS);
        const fading = mix < GLYPH_STEPS ? this._fadingGlyph : this._glyph;
        const glyph = {
            glyph: this._glyph,
            fading,
            mix,
            arrow: this._glyph === Glyph.ARROW || fading === Glyph.ARROW ? arrowStep(this._angle.value) : -1,
            scale,
        };
        const fillSteps = Math.round(this._geometry.barWidth * scale * FILL_STEPS_PER_PIXEL);
        const bar = {
            fill: Math.round(filledFraction(this._fill.value) * fillSteps),
            steps: fillSteps,
            colour: this._colourText,
            scale,
        };
        return {background, glyph, bar};
    }

    // The device rows of both lines' baselines with the second line this far
    // shown: the column stays centred while the line grows in or out.
    _textRows(line, scale) {
        const text = this._textLine;
        const lineHeight = this._line ? this._line.height : 0;
        const lineAscent = this._line ? this._line.ascent : 0;
        const height = text.height + line * (LINE_SPACING + lineHeight);
        const top = (PILL_HEIGHT - height) / 2;
        return [Math.round((top + text.ascent) * scale),
            Math.round((top + text.height + LINE_SPACING + lineAscent) * scale)];
    }

    // Asks for the layers whose picture changed, and for frames while a
    // change runs.
    _refresh() {
        if (this._destroyed)
            return;
        const keys = this._keys();
        this._keysNow = keys;
        const background = !sameKey(keys.background, this._drawn.background);
        const glyph = !sameKey(keys.glyph, this._drawn.glyph);
        const bar = !sameKey(keys.bar, this._drawn.bar);
        const slow = this._followsSlowly();
        if ((background || glyph || bar) && slow && nowMs() - this._lastFrame < LOW_RATE_MS) {
            this._timeline?.stop();
            this._later();
            return;
        }
        if (background)
            this._background.queue_repaint();
        if (glyph)
            this._glyphArea.queue_repaint();
        if (bar)
            this._barArea.queue_repaint();
        if (background || glyph || bar)
            this._lastFrame = nowMs();
        if (!this.isAnimating() || !this._live()) {
            this._timeline?.stop();
        } else if (slow) {
            this._timeline?.stop();
            this._later();
        } else {
            this._startFrames();
        }
    }

    // A badge away from the pointer follows what the user watches elsewhere:
    // each of its frames costs the shell a frame of that whole monitor, so it
    // shows a change at most every LOW_RATE_MS. The first change after a
    // pause shows at once, and the last one always shows.
    _followsSlowly() {
        return !this._model.here && this._live();
    }

    _later() {
        if (this._lateSource)
            return;
        const wait = Math.max(1, Math.ceil(LOW_RATE_MS - (nowMs() - this._lastFrame)));
        this._lateSource = GLib.timeout_add(GLib.PRIORITY_DEFAULT, wait, () => {
            this._lateSource = 0;
            this._tick();
            return GLib.SOURCE_REMOVE;
        });
        GLib.Source.set_name_by_id(this._lateSource, '[vantora] badge frame');
    }

    _startFrames() {
        if (!this._timeline) {
            // Bound to the badge: it ticks on the frame clock of the view the
            // badge is on, and only while it plays.
            this._timeline = new Clutter.Timeline({actor: this, duration: 1000, repeat_count: -1});
            this._timeline.connect('new-frame', () => this._tick());
        }
        if (!this._timeline.is_playing())
            this._timeline.start();
    }

    _tick() {
        const now = nowMs();
        for (const a of [this._here, this._lineMix, this._fill, this._angle, this._glyphMix]) {
            if (a.running) {
                a.value = a.change.valueAt(now);
                a.running = a.change.runsAt(now);
            }
        }
        this._refresh();
    }

    _repaint(area, paint) {
        const cr = area.get_context();
        try {
            this._keysNow = this._keys();
            cr.scale(this._unit, this._unit);
            paint(cr);
        } finally {
            cr.$dispose();
        }
    }

    _paintBackground(cr) {
        const key = this._keysNow.background;
        this._drawn.background = key;
        this._painted = true;
        const width = key.width;
        const here = key.here / BACKGROUND_STEPS;

        roundedRectangle(cr, 0, 0, width, PILL_HEIGHT, PILL_RADIUS, key.scale);
        setSource(cr, mixColours(PILL_IDLE, withAlpha(this._active, PILL_LIT_ALPHA), here));
        cr.fill();
        // The 1-wide border wholly inside the pill's edge.
        cr.setFillRule(FILL_RULE_EVEN_ODD);
        roundedRectangle(cr, 0, 0, width, PILL_HEIGHT, PILL_RADIUS, key.scale);
        roundedRectangle(cr, 1, 1, width - 2, PILL_HEIGHT - 2, PILL_RADIUS - 1, key.scale);
        setSource(cr, [1, 1, 1, RING_IDLE_ALPHA + (RING_LIT_ALPHA - RING_IDLE_ALPHA) * here]);
        cr.fill();

        const g = this._geometry;
        capsule(cr, g.bar.x, g.bar.y, g.barWidth, BAR_HEIGHT, key.scale);
        setSource(cr, TRACK);
        cr.fill();

        if (this._compact)
            return;
        // Clipped to the column, as a line fading out of a narrower badge is.
        cr.save();
        cr.rectangle(g.textLeft, 0, width - g.padding - g.textLeft, PILL_HEIGHT);
        cr.clip();
        cr.setSourceRGBA(...TEXT);
        this._textLine.draw(cr, g.textLeft, key.textRows / key.scale, key.scale);
        if (key.line > 0 && this._line) {
            cr.pushGroup();
            cr.setSourceRGBA(...TEXT);
            this._line.draw(cr, g.textLeft, key.lineRows / key.scale, key.scale);
            cr.popGroupToSource();
            cr.paintWithAlpha(LINE_TEXT_OPACITY * key.line / BACKGROUND_STEPS);
        }
        cr.restore();
    }

    _paintGlyph(cr) {
        const key = this._keysNow.glyph;
        this._drawn.glyph = key;
        const mixed = key.mix / GLYPH_STEPS;
        if (key.mix < GLYPH_STEPS)
            drawGlyph(cr, key.fading, key.arrow, 1 - mixed, key.scale);
        drawGlyph(cr, key.glyph, key.arrow, mixed, key.scale);
    }

    _paintBar(cr) {
        const key = this._keysNow.bar;
        this._drawn.bar = key;
        const width = this._geometry.barWidth;
        const filled = key.steps > 0 ? key.fill / key.steps * width : 0;
        if (filled > 0) {
            capsule(cr, 0, 0, filled, BAR_HEIGHT, key.scale);
            setSource(cr, this._active);
            cr.fill();
        }
        // A ring inside the edge, filled: a stroke wholly inside it.
        cr.setFillRule(FILL_RULE_EVEN_ODD);
        capsule(cr, 0, 0, width, BAR_HEIGHT, key.scale);
        capsule(cr, BAR_RIM, BAR_RIM, width - 2 * BAR_RIM, BAR_HEIGHT - 2 * BAR_RIM, key.scale);
        setSource(cr, RIM);
        cr.fill();
    }

    _dispose() {
        this._destroyed = true;
        if (this._lateSource)
            GLib.source_remove(this._lateSource);
        this._lateSource = 0;
        if (this._timeline) {
            this._timeline.stop();
            this._timeline = null;
        }
        this._onResized = null;
    }
});

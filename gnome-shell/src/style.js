import Pango from 'gi://Pango';
import PangoCairo from 'gi://PangoCairo';
import St from 'gi://St';

// The measures, colours, fonts, timings and curves of the badges and the
// identify cards: the program's own, so the shell draws the same pictures.
// Lengths are in logical pixels.

// The badge.
export const PILL_HEIGHT = 40;
export const PILL_RADIUS = PILL_HEIGHT / 2;
export const COMPACT_PADDING = 8;
export const FULL_PADDING = 14;
export const CONTENT_SPACING = 10;
export const LINE_SPACING = 1;
export const GLYPH_FRAME_SIDE = 20;
export const GLYPH_SIDE = 16;
export const GLYPH_TO_BAR = 4;
export const COMPACT_BAR_WIDTH = 26;
export const FULL_BAR_WIDTH = 30;
export const BAR_HEIGHT = 5;
export const BAR_RIM = 0.5;
export const INDICATOR_HEIGHT = GLYPH_FRAME_SIDE + GLYPH_TO_BAR + BAR_HEIGHT;
// Whole pixels keep the bar's edges sharp.
export const INDICATOR_TOP = Math.floor((PILL_HEIGHT - INDICATOR_HEIGHT) / 2);
// Placed this far in from the work area's top-left corner unless the user
// put it elsewhere.
export const CORNER_INSET = 16;

// Less than this, in device pixels, is not worth a frame.
export const SMALLEST_VISIBLE_MOVE = 0.25;
// The steps an animated value is drawn in: finer than can be seen, and few
// enough that a badge at rest is not redrawn for a change nobody sees.
export const BACKGROUND_STEPS = 16;
export const GLYPH_STEPS = 32;
export const ARROW_STEPS = 256;
// Fill steps per device pixel of the bar.
export const FILL_STEPS_PER_PIXEL = 4;

export const HERE_MS = 150;
export const LINE_MS = 150;
export const FILL_MS = 100;
export const ANGLE_MS = 80;

// Colours as [r, g, b, a], 0…1, not premultiplied.
export const PILL_IDLE = [0, 0, 0, 0.6];
export const PILL_LIT_ALPHA = 0.85;
export const RING_IDLE_ALPHA = 0.18;
export const RING_LIT_ALPHA = 0.65;
export const TRACK = [0, 0, 0, 0.5];
export const RIM = [1, 1, 1, 0.3];
export const TEXT = [1, 1, 1, 1];
export const LINE_TEXT_OPACITY = 0.75;

// Fonts: pixel size and CSS weight; the family is the desktop's own.
export const TEXT_FONT = {pixelSize: 13, weight: 600};
export const LINE_FONT = {pixelSize: 11, weight: 500};

// The identify card.
export const TITLE_FONT = {pixelSize: 96, weight: 800};
export const SUBTITLE_FONT = {pixelSize: 28, weight: 500};
export const CARD_LINE_SPACING = 18;
export const CARD_HORIZONTAL_PADDING = 60;
export const CARD_VERTICAL_PADDING = 40;
export const CARD_CORNER_RADIUS = 28;
export const CARD_BORDER_WIDTH = 3;
export const CARD_SHADOW_RADIUS = 30;
export const CARD_SHADOW_RINGS = 15;
export const CARD_SHADOW_ALPHA = 0.33;
// Room kept between a shrunk card and the monitor's edges.
export const CARD_EDGE_MARGIN = 12;
// Below this the text would no longer read.
export const CARD_SMALLEST_SCALE = 0.15;
export const CARD_SHRINK_STEP = 0.95;
export const CARD_FILL_ALPHA = 0.85;
export const CARD_BORDER = [1, 1, 1, 0.4];
export const CARD_SUBTITLE = [1, 1, 1, 0.85];
export const SCRIM = [0, 0, 0, 0.45];
export const CARD_VISIBLE_MS = 1500;
export const CARD_FADE_MS = 350;

// Blue, pink, orange, green, purple, teal, yellow, indigo: the program picks
// one per card and sends it; kept here for tests and defaults.
export const PALETTE = ['#007aff', '#ff2d55', '#ff9500', '#34c759', '#af52de', '#30b0c7', '#ffcc00', '#5856d6'];

// How a change moves from its start to its end over its duration.
export const Curve = Object.freeze({LINEAR: 'linear', EASE_IN_OUT: 'easeInOut'});

// The usual ease-in-out, the cubic Bézier through (0.42, 0) and (0.58, 1):
// x(s) solved for s by Newton's method, bisection where the slope is flat.
const X1 = 0.42, Y1 = 0, X2 = 0.58, Y2 = 1;

function bezier(a, b, s) {
    const u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

function bezierSlope(a, b, s) {
    const u = 1 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

function easeInOut(x) {
    let s = x;
    for (let i = 0; i < 8; ++i) {
        const error = bezier(X1, X2, s) - x;
        if (Math.abs(error) < 1e-7)
            return bezier(Y1, Y2, s);
        const slope = bezierSlope(X1, X2, s);
        if (Math.abs(slope) < 1e-6)
            break;
        s = Math.min(Math.max(s - error / slope, 0), 1);
    }
    let lo = 0, hi = 1;
    s = x;
    for (let i = 0; i < 40 && hi - lo > 1e-7; ++i) {
        if (bezier(X1, X2, s) < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(Y1, Y2, s);
}

// The position along the curve, 0…1, at progress 0…1.
export function ease(curve, progress) {
    const p = Math.min(Math.max(progress, 0), 1);
    if (p <= 0 || p >= 1)
        return p;
    return curve === Curve.LINEAR ? p : easeInOut(p);
}

// '#rrggbb' as [r, g, b, 1], 0…1; black for anything else.
export function parseColour(text) {
    const m = /^#([0-9a-fA-F]{6})$/.exec(text ?? '');
    if (!m)
        return [0, 0, 0, 1];
    const v = parseInt(m[1], 16);
    return [(v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255, 1];
}

export function withAlpha(colour, alpha) {
    return [colour[0], colour[1], colour[2], alpha];
}

export function mixColours(from, to, t) {
    return from.map((v, i) => v + (to[i] - v) * t);
}

// A colour as the program's pictures hold it: eight bits a channel,
// premultiplied, each step rounded as the program rounds it.
export function premultiplied8(colour) {
    const eight = colour.map(v => Math.floor(Math.round(Math.min(Math.max(v, 0), 1) * 65535) / 256));
    const a = eight[3];
    const times = c => {
        const x = c * a;
        return (x + (x >> 8) + 0x80) >> 8;
    };
    return [times(eight[0]), times(eight[1]), times(eight[2]), a];
}

// Sets a Cairo source that fills with exactly the program's eight-bit
// colour: Cairo keeps the top eight of sixteen bits, so each value is asked
// for in the middle of its step.
export function setSource(cr, colour) {
    const [r, g, b, a] = premultiplied8(colour);
    if (a === 0) {
        cr.setSourceRGBA(0, 0, 0, 0);
        return;
    }
    const alpha = (a + 0.5) / 256;
    const channel = c => Math.min(((c + 0.5) / 256) / alpha, 1);
    cr.setSourceRGBA(channel(r), channel(g), channel(b), alpha);
}

// The desktop's interface font family, as the program's toolkit takes it.
export function fontFamily() {
    const name = St.Settings.get().font_name;
    const family = name ? Pango.FontDescription.from_string(name).get_family() : null;
    return family || 'Sans';
}

export function fontDescription(font, pixelSize = font.pixelSize, family = fontFamily()) {
    const description = new Pango.FontDescription();
    description.set_family(family);
    description.set_absolute_size(pixelSize * Pango.SCALE);
    description.set_weight(font.weight);
    return description;
}

let sharedContext = null;

// The toolkit places glyphs on quarters of a device pixel.
const SUBPIXEL_POSITIONS = 4;
// The toolkit hints glyphs (vertically) only at a scale of 1. Cairo leaves
// glyphs unhinted only under a transformation that is more than a scale:
// one that shears by this little moves no pixel of a line.
const UNHINTED_SHEAR = 1e-4;

function unhinted(cr) {
    cr.rotate(Math.PI / 4);
    cr.scale(1 + UNHINTED_SHEAR, 1);
    cr.rotate(-Math.PI / 4);
}

// The Pango context every badge and card shapes its text in, never tied to
// a Cairo context's transformation.
export function textContext() {
    if (!sharedContext)
        sharedContext = PangoCairo.FontMap.get_default().create_context();
    return sharedContext;
}

function utf8Length(character) {
    const c = character.codePointAt(0);
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// FreeType's largest size, in pixels.
const LARGEST_SIZE = 65535;

function laidOut(text, description, kerning = true) {
    const layout = Pango.Layout.new(textContext());
    layout.set_font_description(description);
    layout.set_text(text, -1);
    if (!kerning) {
        const attributes = new Pango.AttrList();
        attributes.insert(Pango.attr_font_features_new('kern 0'));
        layout.set_attributes(attributes);
    }
    return layout;
}

// How many times its size a line is laid out at: as large as FreeType and
// Pango's 32-bit units allow for it, never below 64.
function layoutScale(font, pixelSize, text) {
    const rough = laidOut(text, fontDescription(font, pixelSize * 64)).get_extents()[1].width / (64 * Pango.SCALE);
    const byUnits = 0x7fffffff / ((rough + pixelSize) * Pango.SCALE * 1.25);
    return Math.max(64, Math.floor(Math.min(LARGEST_SIZE / pixelSize, byUnits)));
}

// Scripts whose characters take no shape from their neighbours, written
// left to right: each may be drawn on its own, where the toolkit puts it.
const INDEPENDENT = [[0x20, 0x7e], [0xa0, 0x2ff], [0x370, 0x482], [0x48a, 0x52f], [0x1e00, 0x1fff],
    [0x2000, 0x2bff], [0x3000, 0x9fff], [0xac00, 0xd7af], [0xff00, 0xffef]];

function independent(text) {
    for (const character of text) {
        const c = character.codePointAt(0);
        if (!INDEPENDENT.some(([from, to]) => c >= from && c <= to))
            return false;
    }
    return true;
}

// A line of text in a font: its advance and the font's ascent and height
// (ascent + descent), as the program measures them, in logical pixels.
//
// Pango rounds a hinted font's metrics and advances to whole pixels; the
// program's toolkit keeps them unhinted, in 64ths of a pixel: each advance
// cut down to them, ascent and descent rounded. So the line is laid out
// many times its size, where Pango's whole pixels are fine enough to read
// the toolkit's measures from, and drawn scaled down: the glyphs are still
// rasterised at the size they show at. Where the script allows, each
// character is drawn where the toolkit's advances put it.
export class TextLine {
    constructor(text, font, pixelSize = font.pixelSize) {
        const context = textContext();
        const size = Math.max(1, Math.trunc(pixelSize));
        this._text = text;
        this._scale = layoutScale(font, size, text);
        const unit = Pango.SCALE * this._scale;
        this.description = fontDescription(font, size * this._scale);
        this.layout = laidOut(text, this.description);
        // Where each character starts, in 64ths of a pixel: its advance cut
        // down to them, and the kerning after it rounded, as the toolkit adds
        // them up. Pango's whole pixels at the large size are up to half a
        // pixel off: an advance read that much short of a whole 64th is one.
        const unkerned = laidOut(text, this.description, false);
        const slack = 32 / this._scale;
        this._starts = [];
        let sixtyFourths = 0;
        let index = 0;
        for (const character of text) {
            this._starts.push(sixtyFourths);
            const kerned = Math.abs(this.layout.index_to_pos(index).width);
            const plain = Math.abs(unkerned.index_to_pos(index).width);
            sixtyFourths += Math.floor(plain * 64 / unit + slack) + Math.round((kerned - plain) * 64 / unit);
            index += utf8Length(character);
        }
        this.width = sixtyFourths / 64;
        // Pango rounds these up at the large size: the middle of their last
        // pixel is the better guess at the true value.
        const metrics = context.get_metrics(this.description, null);
        const sixtyFourthsOf = units => Math.round((units - Pango.SCALE / 2) * 64 / unit) / 64;
        this.ascent = sixtyFourthsOf(metrics.get_ascent());
        this.height = this.ascent + sixtyFourthsOf(metrics.get_descent());
        this._independent = independent(text);
        this._pieces = null;
    }

    _layout(text) {
        return laidOut(text, this.description);
    }

    // Draws the line with its baseline at (x, baseline) in user space, on a
    // surface of this many device pixels a logical pixel.
    draw(cr, x, baseline, scale = 1) {
        if (!this._independent) {
            cr.save();
            cr.translate(x, baseline);
            if (scale !== 1)
                unhinted(cr);
            cr.scale(1 / this._scale, 1 / this._scale);
            cr.moveTo(0, -this.layout.get_baseline() / Pango.SCALE);
            PangoCairo.show_layout(cr, this.layout);
            cr.restore();
            return;
        }
        this._pieces ??= [...this._text].map(character => character.trim() ? this._layout(character) : null);
        this._pieces.forEach((piece, i) => {
            if (piece)
                this._drawPiece(cr, piece, (x + this._starts[i] / 64) * scale, baseline, scale);
        });
    }

    // One character at a device x: Cairo puts glyphs on whole pixels, the
    // toolkit on the quarter of one below the position; the quarter is made
    // up by moving the glyph's picture.
    _drawPiece(cr, piece, deviceX, baseline, scale) {
        const whole = Math.floor(deviceX);
        const quarter = Math.floor((deviceX - whole) * SUBPIXEL_POSITIONS) / SUBPIXEL_POSITIONS;
        const place = () => {
            cr.save();
            cr.translate(whole / scale, baseline);
            if (scale !== 1)
                unhinted(cr);
            cr.scale(1 / this._scale, 1 / this._scale);
            cr.moveTo(0, -piece.get_baseline() / Pango.SCALE);
            PangoCairo.show_layout(cr, piece);
            cr.restore();
        };
        if (quarter === 0) {
            place();
            return;
        }
        const [ink] = piece.get_extents();
        const unit = Pango.SCALE * this._scale;
        cr.save();
        cr.rectangle(whole / scale + ink.x / unit - 2, baseline + ink.y / unit - piece.get_baseline() / unit - 2,
            ink.width / unit + 5, ink.height / unit + 4);
        cr.clip();
        cr.pushGroup();
        place();
        const picture = cr.popGroup();
        cr.translate(quarter / scale, 0);
        cr.setSource(picture);
        cr.paint();
        cr.restore();
    }
}

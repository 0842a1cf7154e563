import Clutter from 'gi://Clutter';
import GObject from 'gi://GObject';
import St from 'gi://St';

import {roundedRectangle, uiScale} from './badge.js';
import {CARD_BORDER, CARD_BORDER_WIDTH, CARD_CORNER_RADIUS, CARD_EDGE_MARGIN, CARD_FILL_ALPHA, CARD_HORIZONTAL_PADDING, CARD_LINE_SPACING, CARD_SHADOW_ALPHA, CARD_SHADOW_RADIUS, CARD_SHADOW_RINGS, CARD_SHRINK_STEP, CARD_SMALLEST_SCALE, CARD_SUBTITLE, CARD_VERTICAL_PADDING, SCRIM, SUBTITLE_FONT, TEXT, TITLE_FONT, TextLine, parseColour, premultiplied8, setSource, withAlpha} from './style.js';

// Cairo's own numbers for its fill rules.
const FILL_RULE_WINDING = 0;
const FILL_RULE_EVEN_ODD = 1;

// The card's text and measures at a scale of their full size.
function styleAt(title, subtitle, scale) {
    const titleLine = new TextLine(title, TITLE_FONT, TITLE_FONT.pixelSize * scale);
    const subtitleLine = new TextLine(subtitle, SUBTITLE_FONT, SUBTITLE_FONT.pixelSize * scale);
    const width = Math.max(titleLine.width, subtitleLine.width) + 2 * CARD_HORIZONTAL_PADDING * scale;
    const height = titleLine.height + CARD_LINE_SPACING * scale + subtitleLine.height +
        2 * CARD_VERTICAL_PADDING * scale;
    return {scale, titleLine, subtitleLine, width, height};
}

// Full size where it fits; else text and padding shrink together until the
// card stands whole inside the monitor, however small.
export function cardStyle(title, subtitle, monitorWidth, monitorHeight) {
    const room = {width: monitorWidth - 2 * CARD_EDGE_MARGIN, height: monitorHeight - 2 * CARD_EDGE_MARGIN};
    let style = styleAt(title, subtitle, 1);
    const fit = Math.min(1, room.width / style.width, room.height / style.height);
    if (fit >= 1)
        return style;
    // Text does not shrink quite in proportion (hinting, whole pixel sizes).
    for (let scale = Math.max(fit, CARD_SMALLEST_SCALE); ; scale *= CARD_SHRINK_STEP) {
        style = styleAt(title, subtitle, scale);
        if ((style.width <= room.width && style.height <= room.height) || scale <= CARD_SMALLEST_SCALE)
            return style;
    }
}

// Where the card stands in a monitor of this size: centred.
export function cardRect(style, monitorWidth, monitorHeight) {
    return {
        x: (monitorWidth - style.width) / 2,
        y: (monitorHeight - style.height) / 2,
        width: style.width,
        height: style.height,
    };
}

function css([r, g, b, a]) {
    const [, , , alpha] = premultiplied8([r, g, b, a]);
    return `rgba(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)}, ${alpha / 255})`;
}

// A soft shadow around the card without a blur: rings of falling opacity out
// to the radius, kept off the card so its colour stays true.
function paintShadow(cr, card, radius, corner, scale) {
    const step = radius / CARD_SHADOW_RINGS;
    cr.save();
    cr.setFillRule(FILL_RULE_EVEN_ODD);
    cr.rectangle(card.x - 2 * radius, card.y - 2 * radius, card.width + 4 * radius, card.height + 4 * radius);
    roundedRectangle(cr, card.x, card.y, card.width, card.height, corner, scale);
    cr.clip();
    cr.setFillRule(FILL_RULE_WINDING);
    for (let i = CARD_SHADOW_RINGS; i >= 1; --i) {
        const spread = i * step;
        const weight = Math.exp(-3 * (spread / radius) * (spread / radius));
        roundedRectangle(cr, card.x - spread, card.y - spread, card.width + 2 * spread, card.height + 2 * spread,
            corner + spread, scale);
        setSource(cr, [0, 0, 0, CARD_SHADOW_ALPHA * weight / CARD_SHADOW_RINGS * 3]);
        cr.fill();
    }
    cr.restore();
}

// One monitor's identify picture: the monitor dimmed and, in its middle, a
// rounded card in the given colour with the monitor's name and details.
// Click-through; it starts transparent, for its owner to fade.
export const CardOverlay = GObject.registerClass(
class CardOverlay extends St.Widget {
    // monitor: where, in stage pixels; unit: stage pixels a logical pixel.
    _init({connector, title, subtitle, colour, monitor, unit = uiScale()}) {
        super._init({
            reactive: false,
            style: `background-color: ${css(SCRIM)};`,
            x: monitor.x,
            y: monitor.y,
            width: monitor.width,
            height: monitor.height,
            opacity: 0,
        });
        this._unit = unit;
        this._connector = connector;
        this._title = title;
        this._subtitle = subtitle;
        this._colourText = colour;
        this._accent = parseColour(colour);
        // Logical pixels from here on, as the program measures.
        const width = monitor.width / unit;
        const height = monitor.height / unit;
        this._style = cardStyle(title, subtitle, width, height);
        this._card = cardRect(this._style, width, height);
        // Whole pixels around the card and its shadow, so the card keeps its
        // place within a pixel.
        const shadow = CARD_SHADOW_RADIUS * this._style.scale + 1;
        const left = Math.floor(this._card.x - shadow);
        const top = Math.floor(this._card.y - shadow);
        this._area = {
            x: left,
            y: top,
            width: Math.ceil(this._card.x + this._card.width + shadow) - left,
            height: Math.ceil(this._card.y + this._card.height + shadow) - top,
        };
        this._drawing = new St.DrawingArea({
            reactive: false,
            width: this._area.width * unit,
            height: this._area.height * unit,
        });
        this._drawing.connect('repaint', area => {
            const cr = area.get_context();
            try {
                cr.scale(unit, unit);
                this._paint(cr);
            } finally {
                cr.$dispose();
            }
        });
        this.add_child(this._drawing);
        if (GObject.signal_lookup('resource-scale-changed', Clutter.Actor.$gtype))
            this.connect('resource-scale-changed', () => {
                // The drawing area takes its resolution when it is allocated.
                this._drawing.queue_relayout();
                this._placeCard();
            });
        if (GObject.signal_lookup('stage-views-changed', Clutter.Actor.$gtype))
            this.connect('stage-views-changed', () => this._placeCard());
        this._placeCard();
    }

    // Device pixels a logical pixel.
    _scale() {
        const scale = this.get_resource_scale();
        return this._unit * (scale > 0 ? scale : 1);
    }

    _placeCard() {
        // On whole device pixels of the view, whose scale the resource scale
        // rounds up.
        const views = this.peek_stage_views?.() ?? [];
        const viewScale = Math.max(0, ...views.map(view => view.get_scale()));
        const scale = viewScale > 0 ? this._unit * viewScale : this._scale();
        const snap = v => Math.round(v * scale) / scale * this._unit;
        this._drawing.set_position(snap(this._area.x), snap(this._area.y));
    }

    _paint(cr) {
        const scale = this._scale();
        const style = this._style;
        const card = {...this._card, x: this._card.x - this._area.x, y: this._card.y - this._area.y};
        const corner = CARD_CORNER_RADIUS * style.scale;
        paintShadow(cr, card, CARD_SHADOW_RADIUS * style.scale, corner, scale);

        roundedRectangle(cr, card.x, card.y, card.width, card.height, corner, scale);
        setSource(cr, withAlpha(this._accent, CARD_FILL_ALPHA));
        cr.fill();

        // The border lies wholly inside the card's edge.
        const border = Math.max(1, CARD_BORDER_WIDTH * style.scale);
        const inset = border / 2;
        roundedRectangle(cr, card.x + inset, card.y + inset, card.width - border, card.height - border,
            corner - inset, scale);
        setSource(cr, CARD_BORDER);
        cr.setLineWidth(border);
        cr.stroke();

        const horizontal = CARD_HORIZONTAL_PADDING * style.scale;
        const vertical = CARD_VERTICAL_PADDING * style.scale;
        const contentLeft = card.x + horizontal;
        const contentWidth = card.width - 2 * horizontal;
        const titleTop = card.y + vertical;
        const subtitleTop = titleTop + style.titleLine.height + CARD_LINE_SPACING * style.scale;
        // Baselines on whole device rows, as text is drawn.
        const row = y => Math.round(y * scale) / scale;
        cr.setSourceRGBA(...TEXT);
        style.titleLine.draw(cr, contentLeft + (contentWidth - style.titleLine.width) / 2,
            row(titleTop + style.titleLine.ascent), scale);
        cr.setSourceRGBA(...CARD_SUBTITLE);
        style.subtitleLine.draw(cr, contentLeft + (contentWidth - style.subtitleLine.width) / 2,
            row(subtitleTop + style.subtitleLine.ascent), scale);
    }

    state() {
        return {
            connector: this._connector,
            title: this._title,
            subtitle: this._subtitle,
            colour: this._colourText,
            x: this.x + this._card.x * this._unit,
            y: this.y + this._card.y * this._unit,
            width: this._card.width * this._unit,
            height: this._card.height * this._unit,
            scale: this._style.scale,
            monitor: {x: this.x, y: this.y, width: this.width, height: this.height},
            opacity: this.opacity / 255,
        };
    }
});

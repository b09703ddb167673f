// pagetools.mjs -- what the browser tests share: the served web folder and the system's Chromium, a
// page that fails its test on any console error, the program's figures, and the canvas read back.
//
//   AEROVANT_WEB_DIR        the built web folder (default: build-web/site of the checkout)
//   AEROVANT_WEB_ARTIFACTS  where the screenshots go (default: test-artifacts beside AEROVANT_WEB_DIR)
//   CHROMIUM                the browser (default: /usr/bin/chromium)
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../scripts/serve-web.mjs';

export const checkout = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = resolve(process.env.AEROVANT_WEB_DIR || join(checkout, 'build-web/site'));
export const artifacts = resolve(process.env.AEROVANT_WEB_ARTIFACTS || join(webDir, '../test-artifacts'));
mkdirSync(artifacts, { recursive: true });

// The EGA colours the picture is made of.
export const colour = {
    black: [0, 0, 0], red: [170, 0, 0], lightGrey: [170, 170, 170], darkGrey: [85, 85, 85],
    white: [255, 255, 255], blue: [0, 0, 170],
};

// The web folder on a local server and a Chromium: { base, browser, close }.
export async function startBrowser() {
    const server = await serveFolder(webDir);
    const browser = await chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
    return {
        base: `http://127.0.0.1:${server.address().port}/`, browser,
        async close() {
            await browser.close();
            server.close();
        },
    };
}

// A fresh page in a context of its own that records every console error and uncaught exception;
// `init` runs before the page's own scripts (fakes for the gamepads or the animation frames).
export async function openPage(browser, t, init, contextOptions = { viewport: { width: 1024, height: 800 } }) {
    const context = await browser.newContext(contextOptions);
    const page = await context.newPage();
    const errors = [];
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    if (init) await page.addInitScript(init);
    t.after(async () => {
        await context.close();
        assert.deepEqual(errors, [], 'console errors');
    });
    return page;
}

// Waits for the state a test reads, never reading once right after an action: the page draws what
// a click or a key asks for in its own frames (the controls panel in its next animation frame, the
// program at its next pass). Polls read() until ok(value) holds, for at most `timeout` ms, and fails
// naming what it waited for and the last value it read (or the error reading it gave). Returns that value.
export async function until(read, ok, what, timeout = 30000) {
    const deadline = Date.now() + timeout;
    for (;;) {
        let value, failed = null;
        try {
            value = await read();
        } catch (error) {
            failed = error;   // a page between two documents: read again
        }
        if (failed === null && ok(value)) return value;
        if (Date.now() > deadline) {
            assert.fail(`waited ${timeout} ms for ${what}; last saw ` +
                (failed === null ? JSON.stringify(value) : 'an error: ' + failed.message.split('\n')[0]));
        }
        await new Promise(resolve => setTimeout(resolve, 20));
    }
}
// `expected` is a RegExp the text matches or a string it equals.
const fits = (text, expected) => (expected instanceof RegExp ? expected.test(text) : text === expected);
const shownAs = expected => (expected instanceof RegExp ? String(expected) : JSON.stringify(expected));
// The element's text once it is as expected; the input's value once it is as expected.
export const expectText = (page, selector, expected, what = selector, timeout = undefined) =>
    until(() => page.textContent(selector), text => fits(text, expected), `${what}: ${selector} to read ${shownAs(expected)}`, timeout);
export const expectValue = (page, selector, expected, what = selector, timeout = undefined) =>
    until(() => page.inputValue(selector), value => fits(value, expected), `${what}: ${selector} to hold ${shownAs(expected)}`, timeout);
// Waits until the element is shown (or hidden, with visible false).
export const expectVisible = (page, selector, visible = true, what = selector) =>
    until(() => page.isVisible(selector), shown => shown === visible, `${what}: ${selector} to be ${visible ? 'shown' : 'hidden'}`);

export const stats = page => page.evaluate(() => ({ ...window.aerovantStats }));
export const waitForPages = (page, n, timeout = 30000) =>
    page.waitForFunction(n => window.aerovantStats.pages >= n, n, { timeout });
// Waits until the program has taken k more steps from now.
export async function stepsLater(page, k) {
    const now = (await stats(page)).pages;
    await waitForPages(page, now + k);
}
export const shot = (page, name) => page.screenshot({ path: join(artifacts, name + '.png') });

// The canvas in page pixels (640 x 350): pixel(x, y) as [r, g, b].
export async function picture(page) {
    const base64 = await page.evaluate(() => {
        const c = document.getElementById('screen');
        const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let text = '';
        for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
        return btoa(text);
    });
    const data = Buffer.from(base64, 'base64');
    return {
        pixel: (x, y) => [...data.subarray((y * 640 + x) * 3, (y * 640 + x) * 3 + 3)],
        // The box's pixels as text, for comparing two pictures.
        box(x0, y0, x1, y1) {
            const rows = [];
            for (let y = y0; y <= y1; ++y) rows.push(data.subarray((y * 640 + x0) * 3, (y * 640 + x1 + 1) * 3).toString('hex'));
            return rows.join('\n');
        },
        // Pixels in the box of the given colour.
        count(rgb, x0, y0, x1, y1) {
            return (x1 - x0 + 1) * (y1 - y0 + 1) - this.countNot(rgb, x0, y0, x1, y1);
        },
        // Pixels in the box that are not the given colour.
        countNot(rgb, x0, y0, x1, y1) {
            let n = 0;
            for (let y = y0; y <= y1; ++y)
                for (let x = x0; x <= x1; ++x) {
                    const p = this.pixel(x, y);
                    if (p[0] !== rgb[0] || p[1] !== rgb[1] || p[2] !== rgb[2]) ++n;
                }
            return n;
        },
        // The first row from the top in column x with this colour, between rows y0 and y1; -1 if none.
        rowOf(rgb, x, y0, y1) {
            for (let y = y0; y <= y1; ++y) {
                const p = this.pixel(x, y);
                if (p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2]) return y;
            }
            return -1;
        },
    };
}

// The panel's read-outs: the throttle bar's lit pixels along row 10, and the column of the aileron's
// tick on the stick cross centred on (340, 20) (a short red upright on its horizontal arm, 10 pixels
// left of the centre at full left aileron; 340 when centred).
export const throttleBar = pic => pic.countNot(colour.lightGrey, 10, 10, 210, 10);
export function aileronTick(pic) {
    for (let x = 329; x <= 351; ++x) if (x !== 340 && pic.count(colour.red, x, 18, x, 22) >= 3) return x;
    return 340;
}

// Fingers on the screen through the browser's own touch input (CDP Input.dispatchTouchEvent): every
// event carries all fingers down, as a touch screen reports them; the browser tells the page which
// changed.
export class Fingers {
    constructor(page) {
        this.down = new Map();
        this.cdp = page.context().newCDPSession(page);
        this.next = 1;
    }
    async send(type) {
        const touchPoints = [...this.down].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }));
        await (await this.cdp).send('Input.dispatchTouchEvent', { type, touchPoints });
    }
    async press(x, y) {
        const id = this.next++;
        this.down.set(id, { x, y });
        await this.send('touchStart');
        return id;
    }
    // Moves a finger in steps, as a finger slides.
    async move(id, x, y, steps = 5) {
        const from = this.down.get(id);
        for (let i = 1; i <= steps; ++i) {
            this.down.set(id, { x: from.x + (x - from.x) * i / steps, y: from.y + (y - from.y) * i / steps });
            await this.send('touchMove');
        }
    }
    // A finger lifted while others stay down: a touchEnd with that finger alone (a touchMove without
    // it would leave it down in the browser).
    async lift(id) {
        const p = this.down.get(id);
        this.down.delete(id);
        const touchPoints = this.down.size > 0 ? [{ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }] : [];
        await (await this.cdp).send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints });
    }
    async tap(x, y) { await this.lift(await this.press(x, y)); }
}

// The picture's box on the screen, and a point in it as fractions of its width and height.
export async function pictureBox(page) {
    const box = await page.locator('#screen').boundingBox();
    return { ...box, at: (fx, fy) => [box.x + fx * box.width, box.y + fy * box.height] };
}

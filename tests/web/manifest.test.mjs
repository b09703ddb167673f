// manifest.test.mjs -- the web app as an install dialog and a first visit see it, in the system's
// Chromium: the manifest's id, description, icons (192, 512 and a maskable one: their sizes as served,
// compressed) and screenshots; the page's description and the canvas's accessible name; the licence
// linked from the page; and the page's bytes on the first visit, counted by the server until the title
// screen shows and the worker is ready: the files fetched, each once, at most 400 KB uncompressed,
// the .wasm included. (The worker fetches each file again for its cache, the server answering every
// request in full: that second copy is told, not limited.) The settings are those of pagetools.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { openPage, waitForPages, webDir } from './pagetools.mjs';
import { serveFolder } from '../../scripts/serve-web.mjs';

const firstVisitLimit = 400 * 1024;
let server, browser, base;
const served = [];   // [path, bytes] of every answer, in order

before(async () => {
    server = await serveFolder(webDir);
    server.on('request', (request, response) => {
        const end = response.end.bind(response);
        response.end = (body, ...rest) => {
            served.push([request.url, body ? body.length : 0]);
            return end(body, ...rest);
        };
    });
    base = `http://127.0.0.1:${server.address().port}/`;
    browser = await chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// A PNG's width and height from its header, and whether its bytes are compressed at all (fewer than
// one byte a pixel: a stored RGBA picture has four).
function pngFacts(bytes) {
    assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'a PNG');
    const width = bytes.readUInt32BE(16), height = bytes.readUInt32BE(20);
    return { size: `${width}x${height}`, compressed: bytes.length < width * height };
}

async function fetched(name) {
    const response = await fetch(new URL(name, base));
    assert.equal(response.status, 200, name);
    return Buffer.from(await response.arrayBuffer());
}

test('the manifest: id, description, icons of 192 and 512 and a maskable one, screenshots', async () => {
    const manifest = JSON.parse((await fetched('manifest.webmanifest')).toString());
    assert.ok(manifest.id, 'an id');
    assert.ok(manifest.description?.length > 40, 'a description');
    const wanted = [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']];
    for (const [sizes, purpose] of wanted)
        assert.ok(manifest.icons.some(i => i.sizes === sizes && i.purpose.split(' ').includes(purpose)),
            `an icon ${sizes} for ${purpose}`);
    for (const icon of manifest.icons) {
        const bytes = await fetched(icon.src);
        const facts = pngFacts(bytes);
        assert.equal(facts.size, icon.sizes, `${icon.src} is as large as the manifest says`);
        assert.ok(facts.compressed, `${icon.src} is compressed (${bytes.length} bytes)`);
        assert.ok(bytes.length <= 32 * 1024, `${icon.src}: ${bytes.length} bytes`);
    }
    const maskable = manifest.icons.find(i => i.purpose.split(' ').includes('maskable'));
    assert.ok(manifest.screenshots.some(s => s.form_factor === 'wide') &&
        manifest.screenshots.some(s => s.form_factor === 'narrow'), 'a wide and a narrow screenshot');
    for (const shot of manifest.screenshots) {
        assert.ok(shot.label, `${shot.src} has a label`);
        assert.equal(pngFacts(await fetched(shot.src)).size, shot.sizes, `${shot.src} is as large as the manifest says`);
    }
    // A maskable icon has no transparent pixel: every mask shows its ground.
    const page = await browser.newPage();
    try {
        await page.goto(base + 'LICENSE.txt');
        const transparent = await page.evaluate(async src => {
            const image = new Image();
            image.src = src;
            await image.decode();
            const canvas = new OffscreenCanvas(image.width, image.height);
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const rgba = context.getImageData(0, 0, image.width, image.height).data;
            let n = 0;
            for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) ++n;
            return n;
        }, new URL(maskable.src, base).href);
        assert.equal(transparent, 0, 'transparent pixels in the maskable icon');
    } finally {
        await page.close();
    }
});

test('the first visit: at most 400 KB before the title, the worker ready; description, names, licence', async t => {
    const page = await openPage(browser, t);
    served.length = 0;
    await page.goto(base);
    await waitForPages(page, 2);   // a blank page, then the title
    await page.evaluate(() => navigator.serviceWorker.ready);
    const files = new Map(served.map(([path, bytes]) => [path === '/' ? '/index.html' : path, bytes]));
    const pageBytes = [...files.values()].reduce((sum, bytes) => sum + bytes, 0);
    const transferred = served.reduce((sum, [, bytes]) => sum + bytes, 0);
    const list = [...files].map(([path, bytes]) => `${path} ${bytes}`).join(', ');
    assert.ok(pageBytes <= firstVisitLimit, `the page's files take ${pageBytes} bytes: ${list}`);
    assert.ok(files.has('/aerovant.wasm'), `the .wasm is counted: ${list}`);
    t.diagnostic(`first visit: the page's files ${pageBytes} bytes; ${transferred} bytes in ${served.length} answers`);

    const description = await page.getAttribute('meta[name="description"]', 'content');
    assert.ok(description?.length > 40, 'a meta description');
    const canvas = page.getByRole('img', { name: /Aerovant/ });
    assert.equal(await canvas.evaluate(c => c.id), 'screen', 'the canvas has an accessible name');
    const licence = page.getByRole('link', { name: /MIT licence/ });
    const href = await licence.getAttribute('href');
    const text = (await fetched(href)).toString();
    assert.match(text, /^MIT License\n\nCopyright \(c\) [0-9-]+ The Aerovant authors\n/);
});

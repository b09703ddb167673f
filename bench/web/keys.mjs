// keys.mjs -- key to picture in the browser build, in headless Chromium:
// `node bench/web/keys.mjs [SITE_DIR...]` (the served folder; default build-web/site).
//
// For each web folder a page flies the default airplane. Keys 'a' and 'z' in turn (throttle a step up
// and down) are pressed through the browser's input (CDP), each after a pause of 100 to 250 ms. In the
// page, a listener on the window notes each keydown's time stamp, and an animation-frame loop started
// after the program's own (so that it runs after the program's callback in every frame) reads the
// canvas row of the throttle bar; the time from the keydown to the first frame whose canvas shows the
// changed bar is the key's figure. Prints, for each folder,
//   browser key to picture, DIR: min A median B max C ms (N presses)
// Several folders are measured in alternation, ten presses at a time.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const checkout = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(join(checkout, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const { serveFolder } = await import(join(checkout, 'scripts/serve-web.mjs'));

const dirs = process.argv.slice(2).map(d => resolve(d));
if (dirs.length === 0) dirs.push(join(checkout, 'build-web', 'site'));
const presses = Number(process.env.AEROVANT_KEY_PRESSES || 60);

const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
const flights = [];
for (const dir of dirs) {
    const server = await serveFolder(dir);
    const page = await browser.newPage({ viewport: { width: 1024, height: 800 } });
    await page.goto(`http://127.0.0.1:${server.address().port}/?plane=default`);
    await page.waitForFunction(() => window.aerovantStats && window.aerovantStats.pages >= 2);
    await page.click('#screen');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1000);
    await page.evaluate(() => {
        const context = document.getElementById('screen').getContext('2d');
        const probe = { pressedAt: null, bar: null, seen: [] };
        window.keyProbe = probe;
        window.addEventListener('keydown', e => { probe.pressedAt = e.timeStamp; }, true);
        const row = () => Array.from(context.getImageData(0, 10, 320, 1).data).join(',');
        const look = () => {
            const bar = row();
            if (probe.pressedAt !== null && probe.bar !== null && bar !== probe.bar) {
                probe.seen.push(performance.now() - probe.pressedAt);
                probe.pressedAt = null;
            }
            if (probe.pressedAt === null) probe.bar = bar;
            requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
    });
    flights.push({ dir, server, page });
}
const pause = ms => new Promise(done => setTimeout(done, ms));
for (let start = 0; start < presses; start += 10) {
    for (const f of flights) {
        for (let k = 0; k < 10; ++k) {
            await pause(100 + 150 * Math.random());
            await f.page.keyboard.press((start + k) % 2 === 0 ? 'a' : 'z');
        }
        await pause(200);
    }
}
for (const f of flights) {
    const seen = (await f.page.evaluate(() => window.keyProbe.seen)).sort((a, b) => a - b);
    const median = seen.length % 2 ? seen[(seen.length - 1) / 2] : (seen[seen.length / 2 - 1] + seen[seen.length / 2]) / 2;
    console.log(`browser key to picture, ${f.dir}: min ${seen[0].toFixed(1)} median ${median.toFixed(1)} ` +
        `max ${seen[seen.length - 1].toFixed(1)} ms (${seen.length} presses)`);
    f.server.close();
}
await browser.close();

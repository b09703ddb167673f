// touch-trial.mjs -- docs/web.md's first flight by touch, flown on the page as it says (Chromium with
// the Pixel 5 profile, touches only, a reaction of 250 ms, 15 of the program's passes, after each
// moment it names), in both orientations; the screenshots of the page mid-flight, the stick held
// (docs/web-phone-landscape.png, docs/web-phone-portrait.png); and each flight judged from the native
// replay tool's trace of the recording (tests/web/trace.mjs).
//   node bench/web/touch-trial.mjs [OUT-FOLDER]      (default build-web/test-artifacts)
// Needs build-web/site (scripts/web-build.sh), build-test/aerovant-replay and tests/web's npm ci.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { devices } from '../../tests/web/node_modules/playwright-core/index.mjs';
import { artifacts, checkout, startBrowser } from '../../tests/web/pagetools.mjs';
import { flewTheCircuit, judgeTrace } from '../../tests/web/trace.mjs';

const out = process.argv[2] || artifacts;
const session = await startBrowser();
let failed = false;
for (const [orientation, shotAt] of [['landscape', 420], ['portrait', 600]]) {
    const { defaultBrowserType, ...profile } = devices[orientation === 'landscape' ? 'Pixel 5 landscape' : 'Pixel 5'];
    const context = await session.browser.newContext(profile);
    const page = await context.newPage();
    page.on('pageerror', e => { failed = true; console.log(`${orientation}: ${e}`); });
    await page.goto(session.base + '?plane=trainer');
    const pages = () => page.evaluate(() => window.aerovantStats.pages);
    const until = n => page.waitForFunction(n => window.aerovantStats.pages >= n, n, { timeout: 90000 });
    const wait = async passes => until((await pages()) + passes);
    await until(2);
    const statusLine = () => page.locator('#status').innerText();
    console.log(`${orientation}: before the first touch the status line says "${await statusLine()}"`);

    const cdp = await context.newCDPSession(page);
    const down = new Map();
    let next = 1;
    const point = ([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 });
    const send = type => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: [...down].map(point) });
    const press = async (x, y) => { down.set(next, { x, y }); await send('touchStart'); return next++; };
    const lift = async id => {
        const p = down.get(id);
        down.delete(id);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: down.size ? [point([id, p])] : [] });
    };
    // A slide in three moves, a pass apart.
    const slide = async (id, x, y) => {
        const from = down.get(id);
        for (let i = 1; i <= 3; ++i) {
            down.set(id, { x: from.x + (x - from.x) * i / 3, y: from.y + (y - from.y) * i / 3 });
            await send('touchMove');
            await wait(1);
        }
    };
    const box = await page.locator('#screen').boundingBox();
    const at = (fx, fy) => [box.x + fx * box.width, box.y + fy * box.height];
    const lever = async (from, to) => { const id = await press(...at(0.2, from)); await slide(id, ...at(0.2, to)); await lift(id); };

    // Tap the picture; slide a thumb all the way up on the left half; a finger on the right half
    // kept there, pulled back about a seventh of the picture's height.
    await lift(await press(...at(0.5, 0.5)));
    await wait(15);
    const start = await pages();
    const cue = seconds => until(start + Math.round(seconds * 60) + 15);
    await lever(0.95, 0.05);
    await wait(9);
    const [sx, sy] = at(0.75, 0.45), pulled = sy + box.height / 7;
    const stick = await press(sx, sy);
    await slide(stick, sx, pulled);
    // After a second the throttle down a fifth (an eighth of the height); about four seconds later
    // a nudge left (a quarter of the height) for a blink and back; ten seconds later one right;
    // three seconds after that the throttle down another fifth; on the ice again, idle.
    const nudge = async side => { await slide(stick, sx + side * box.height / 4, pulled); await wait(9); await slide(stick, sx, pulled); };
    await cue(1);
    await lever(0.3, 0.3 + 1 / 8);
    await cue(5);
    await nudge(-1);
    await until(start + shotAt);
    await page.screenshot({ path: join(out, `web-phone-${orientation}.png`) });
    await cue(15);
    await nudge(1);
    await cue(18);
    await lever(0.3, 0.3 + 1 / 8);
    await cue(35);
    await lever(0.3, 0.95);
    await cue(40);
    const status = await statusLine();
    const flightFile = join(out, `touch-trial-${orientation}.flight`), trace = join(out, `touch-trial-${orientation}.csv`);
    writeFileSync(flightFile, await page.evaluate(() => Module.FS.readFile('/aerovant.flight', { encoding: 'utf8' })));
    await context.close();
    const replay = spawnSync(join(checkout, 'build-test/aerovant-replay'), ['--flight', flightFile, '--trace', trace], { encoding: 'utf8' });
    const flight = judgeTrace(readFileSync(trace, 'utf8'));
    const flew = replay.status === 0 && flewTheCircuit(flight);
    failed ||= !flew;
    console.log(`${orientation}: status line "${status}"; ${replay.stderr.trim()}; ${flew ? 'flew the circuit' : 'did not fly the circuit'} ${JSON.stringify(flight)}`);
}
await session.close();
process.exit(failed ? 1 : 0);

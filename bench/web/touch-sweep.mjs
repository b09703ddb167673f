// touch-sweep.mjs -- how forgiving the touch stick is: the browser test's trainer flight by touch
// (tests/web/touch.test.mjs) flown by the native replay tool as joystick readings, the stick's counts
// made from finger offsets through the page's touch stick (tests/web/touchstick.mjs: travel, dead
// zone, expo, rate) on a Pixel 5's picture, with a person's variation: every action up to half a
// second early or late; the pull that lifts it off anywhere within 2 counts of the right one (7) of
// the page's first touch stick (+-2.5 CSS pixels, the same thumb on every stick), the banks 16 such
// counts +-3 for 3 to 12 passes, the thumb 2 pixels to either side while it pulls; the throttle steps
// 2 counts either way, to idle only once down.
//   node bench/web/touch-sweep.mjs [REPLAY-TOOL] [RUNS]     (default build-test/aerovant-replay, 40)
// Prints, for each orientation, how many of the runs flew the circuit (tests/web/trace.mjs) with the
// first touch stick (a quarter of a smaller picture's height for 40 counts, straight) and with the
// page's defaults (controls.js), for a fixed seed.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { flewTheCircuit, judgeTrace } from '../../tests/web/trace.mjs';
import { countOf, offsetFor } from '../../tests/web/touchstick.mjs';

const checkout = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const tool = process.argv[2] || join(checkout, 'build-test/aerovant-replay');
const runs = Number(process.argv[3] || 40);
const scratch = mkdtempSync(join(tmpdir(), 'aerovant-touch-sweep-'));

// The page's defaults, read from controls.js so that the sweep follows them.
const controlsScript = readFileSync(join(checkout, 'src/backends/web/controls.js'), 'utf8');
const defaults = JSON.parse(controlsScript.match(/const touchDefaults = (\{[^}]*\})/)[1].replace(/(\w+):/g, '"$1":'));
const first = { travel: 25, dead: 0, expo: 0, rate: 80 };
// Picture heights in CSS pixels on a Pixel 5: the first page's and this one's.
const pictures = { landscape: { first: 201, now: 293 }, portrait: { first: 295, now: 295 } };
const thumb = 2 * 0.25 * 201 / 40;   // 2 counts of the first stick in landscape, in pixels
const rightPull = 7;

let seed = 21;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const within = (centre, spread) => Math.round(centre + (random() * 2 - 1) * spread);
const spread = (centre, by) => centre + (random() * 2 - 1) * by;

function sweep(settings, height) {
    let flown = 0;
    for (let i = 0; i < runs; ++i) {
        const pullAt = spread(offsetFor(50 + rightPull, settings, height), thumb);
        const pull = countOf(pullAt, settings, height);
        const [t1, t2, t3, t4, t5] = [67, 292, 915, 1107, 2350].map(t => Math.max(1, within(t, 30)));
        const [b1, b2] = [3 + Math.floor(random() * 10), 3 + Math.floor(random() * 10)];
        const [th1, th2] = [within(12, 2), within(24, 2)];
        const drift = countOf(spread(0, 2), settings, height);
        const bank = side => countOf(spread(offsetFor(50 + side * 16, settings, height), 1.5 * thumb), settings, height);
        const [left, right] = [bank(-1), bank(1)];
        const at = (pass, ax, by) => `@${pass} ${ax},${pull},${by},1,1`;
        const joystick = ['50,50,60,1,1', at(1, drift, 0), at(t1, drift, th1), at(t2, left, th1), at(t2 + b1, drift, th1),
            at(t3, right, th1), at(t3 + b2, drift, th1), at(t4, drift, th2), at(t5, drift, 60)].join(' ');
        const trace = join(scratch, 'trace.csv');
        const run = spawnSync(tool, [join(checkout, 'planes/trainer.txt'), '--keys', 'x @0 j', '--joystick', joystick,
            '--frames', '2900', '--trace', trace], { encoding: 'utf8' });
        if (run.status !== 0) throw new Error(`${tool}: ${run.stderr}`);
        if (flewTheCircuit(judgeTrace(readFileSync(trace, 'utf8')))) ++flown;
    }
    return flown;
}

console.log(`touch stick defaults: ${JSON.stringify(defaults)}; the pull ${rightPull} counts +-${thumb.toFixed(2)} px`);
for (const [orientation, heights] of Object.entries(pictures)) {
    const before = sweep(first, heights.first);
    const now = sweep(defaults, heights.now);
    console.log(`${orientation}: the first touch stick ${before} of ${runs}, the page's defaults ${now} of ${runs} flew the circuit`);
}
rmSync(scratch, { recursive: true, force: true });

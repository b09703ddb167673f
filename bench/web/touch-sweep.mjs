// touch-sweep.mjs -- how forgiving the touch stick is: the browser test's trainer flight by touch
// (tests/web/touch.test.mjs) flown by the native replay tool as joystick readings, with a person's
// variation: every action up to half a second early or late, the stick's nudges 3 to 12 passes long
// and 13 to 19 counts wide, the throttle steps 2 counts either way, the throttle to idle only once
// down; the pull that lifts it off held at exactly 8 counts, then anywhere from 7 to 9.
//   node bench/web/touch-sweep.mjs [REPLAY-TOOL] [RUNS]     (default build-test/aerovant-replay, 40)
// Prints how many of the runs flew the circuit (tests/web/trace.mjs), for a fixed seed.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { flewTheCircuit, judgeTrace } from '../../tests/web/trace.mjs';

const checkout = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const tool = process.argv[2] || join(checkout, 'build-test/aerovant-replay');
const runs = Number(process.argv[3] || 40);
const scratch = mkdtempSync(join(tmpdir(), 'aerovant-touch-sweep-'));

let seed = 21;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const within = (centre, spread) => Math.round(centre + (random() * 2 - 1) * spread);

function sweep(pullLow, pullSpread) {
    let flown = 0;
    for (let i = 0; i < runs; ++i) {
        const pull = 50 + pullLow + Math.floor(random() * pullSpread);
        const [t1, t2, t3, t4, t5] = [67, 292, 915, 1107, 2350].map(t => Math.max(1, within(t, 30)));
        const [b1, b2] = [3 + Math.floor(random() * 10), 3 + Math.floor(random() * 10)];
        const [th1, th2, ail] = [within(12, 2), within(24, 2), within(16, 3)];
        const at = (pass, ax, by) => `@${pass} ${ax},${pull},${by},1,1`;
        const joystick = ['50,50,60,1,1', at(1, 50, 0), at(t1, 50, th1), at(t2, 50 - ail, th1), at(t2 + b1, 50, th1),
            at(t3, 50 + ail, th1), at(t3 + b2, 50, th1), at(t4, 50, th2), at(t5, 50, 60)].join(' ');
        const trace = join(scratch, 'trace.csv');
        const run = spawnSync(tool, [join(checkout, 'planes/trainer.txt'), '--keys', 'x @0 j', '--joystick', joystick,
            '--frames', '2900', '--trace', trace], { encoding: 'utf8' });
        if (run.status !== 0) throw new Error(`${tool}: ${run.stderr}`);
        if (flewTheCircuit(judgeTrace(readFileSync(trace, 'utf8')))) ++flown;
    }
    return flown;
}

console.log(`pull held at 8 counts: ${sweep(8, 1)} of ${runs} flew the circuit`);
console.log(`pull from 7 to 9 counts: ${sweep(7, 3)} of ${runs} flew the circuit`);
rmSync(scratch, { recursive: true, force: true });

// trace.mjs -- a flight judged from the replay tool's trace (its CSV): off the ice, the turn in the
// air in degrees of heading, crashed at any time, on the ice again and at rest at the end. Used by
// the touch test and the touch stick's sweep (bench/web/touch-sweep.mjs).
export function judgeTrace(csv) {
    const [head, ...lines] = csv.trim().split('\n');
    const col = Object.fromEntries(head.split(',').map((name, i) => [name, i]));
    const rows = lines.map(l => l.split(',').map(Number));
    let tookOff = false, crashed = false, turn = 0, heading = null;
    for (const r of rows) {
        crashed ||= r[col.crashed] === 1;
        const airborne = r[col.airborne] === 1;
        tookOff ||= airborne;
        const h = Math.atan2(r[col.ny], r[col.nx]);
        if (airborne && heading !== null) turn += Math.atan2(Math.sin(h - heading), Math.cos(h - heading));
        heading = h;
    }
    const last = rows[rows.length - 1];
    return { tookOff, crashed, turnDegrees: Math.abs(turn) * 180 / Math.PI, landed: last[col.airborne] === 0,
        atRest: last[col.speed] < 0.001, passes: rows.length };
}

// Whether the judged flight took off, turned at least half a circle, came down without a crash and
// came to rest.
export const flewTheCircuit = f => f.tookOff && !f.crashed && f.landed && f.atRest && f.turnDegrees >= 180;

// touchstick.mjs -- the page's touch stick as numbers: a finger's offset from where it landed (CSS
// pixels) to the joystick count the program reads, as page.js (travel, dead zone) and the program's
// mapping (input/joymapping.cpp: expo, rate, trim, in whole numbers) make it, and back. Used by the
// touch tests and the touch sweep (bench/web/touch-sweep.mjs).
//   settings: { travel (% of the picture's height), dead (pixels), expo, rate (%) }, as the controls panel keeps them

const curveScale = 16384n;
const away = (n, d) => (n < 0n ? -((2n * -n + d) / (2n * d)) : (2n * n + d) / (2n * d));

// The count (0..100) of an offset along one axis, for a picture height in CSS pixels.
export function countOf(offset, settings, height, trim = 0) {
    const travel = settings.travel / 100 * height;
    const past = Math.max(0, Math.abs(offset) - settings.dead);
    const v = Math.sign(offset) * Math.min(1, past / Math.max(1, travel - settings.dead));
    const fine = 16777216;
    const n = BigInt(Math.floor(Math.abs(v) * fine + 0.5)) * (v < 0 ? -1n : 1n);
    let c;
    if (settings.expo === 0 && settings.rate === 100) {
        c = Math.floor((v + 1) / 2 * 100 + 0.5);
    } else {
        const u = away(n * curveScale, BigInt(fine));
        const s2 = curveScale * curveScale, e = BigInt(settings.expo), r = BigInt(settings.rate);
        const out = away(r * ((100n - e) * u * s2 + e * u * u * u), 10000n * s2);
        c = 50 + Number(away(out * 50n, curveScale));
    }
    return Math.max(0, Math.min(100, c + trim));
}

// The offset (pixels, towards the count's side) that reads the count: the middle of the offsets that do.
export function offsetFor(count, settings, height) {
    const sign = count < 50 ? -1 : 1;
    const hits = [];
    for (let px = 0; px <= height; px += 0.25) if (countOf(sign * px, settings, height) === count) hits.push(px);
    if (hits.length === 0) throw new Error(`no offset reads ${count}`);
    return sign * (hits[0] + hits[hits.length - 1]) / 2;
}

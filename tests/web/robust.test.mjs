// robust.test.mjs -- the page's flights from outside in the system's Chromium: ?flight= refuses a redirect
// to another site, is bounded as the desktop's reader is, streams with its bytes on the status line and
// can be stopped; "Watch a flight" takes a 6 MB recording; a recording cut on the title screen ends.
//
// The page is served through a small server of the test's own in front of the web folder, which adds
// the awkward responses; a second server on another port is "another site".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkout, openPage, startBrowser, stats, waitForPages } from './pagetools.mjs';

const example = readFileSync(join(checkout, 'docs/example.flight'));
// The recording up to its flight: the header, the airplane and the keys before the start.
const beforeFlight = example.toString('utf8').split('\n').filter(line => !/^(keys @|joystick|check|end|title-seconds)/.test(line)).join('\n') + '\n';
const limit = (() => {
    const header = readFileSync(join(checkout, 'src/shell/recorder.h'), 'utf8');
    const script = header.match(/maxRecordedScript = (\d+)u << (\d+);/);
    assert.ok(script, 'maxRecordedScript in shell/recorder.h');
    return 2 * (Number(script[1]) * 2 ** Number(script[2])) + 16 * 1024 * 1024;
})();

let session, front, other, endlessSent = 0;
const listen = server => new Promise(done => server.listen(0, '127.0.0.1', () => done(server)));
before(async () => {
    session = await startBrowser();
    other = await listen(createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
        response.end(example);
    }));
    front = await listen(createServer(async (request, response) => {
        const path = new URL(request.url, 'http://x').pathname;
        if (path === '/away.flight') {
            response.writeHead(302, { Location: `http://127.0.0.1:${other.address().port}/x.flight` }).end();
        } else if (path === '/moved.flight') {
            response.writeHead(302, { Location: '/title-cut.flight' }).end();
        } else if (path === '/title-cut.flight') {
            response.writeHead(200, { 'Content-Type': 'text/plain' }).end(beforeFlight);
        } else if (path === '/huge.flight') {
            // Said to be larger than any recording; the page stops before taking it.
            response.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': String(limit + 1) });
            response.write(Buffer.alloc(1 << 16, 0x61));
            response.on('close', () => response.destroy());
        } else if (path === '/endless.flight') {
            // No length: bytes as fast as they are taken, until the page stops reading.
            response.writeHead(200, { 'Content-Type': 'text/plain' });
            const chunk = Buffer.alloc(1 << 20, 0x61);
            const more = () => {
                while (!response.destroyed && endlessSent <= 2 * limit) {
                    endlessSent += chunk.length;
                    if (!response.write(chunk)) return response.once('drain', more);
                }
                response.end();
            };
            response.on('close', () => response.destroy());
            more();
        } else if (path === '/trickle.flight') {
            // A byte every 100 ms.
            response.writeHead(200, { 'Content-Type': 'text/plain' });
            let at = 0;
            const timer = setInterval(() => {
                if (response.destroyed || at >= example.length) {
                    clearInterval(timer);
                    response.end();
                } else response.write(example.subarray(at, ++at));
            }, 100);
            response.on('close', () => clearInterval(timer));
        } else {
            const passed = await fetch(new URL(request.url, session.base));
            response.writeHead(passed.status, { 'Content-Type': passed.headers.get('Content-Type') || 'application/octet-stream',
                'Cache-Control': 'no-cache' });
            response.end(Buffer.from(await passed.arrayBuffer()));
        }
    }));
});
after(async () => {
    await session?.close();
    front?.close();
    other?.close();
});

const base = () => `http://127.0.0.1:${front.address().port}/`;
const page = t => openPage(session.browser, t);
const statusIs = (p, pattern, timeout = 30000) =>
    p.waitForFunction(source => new RegExp(source).test(document.getElementById('status').textContent), pattern.source, { timeout });

test('the page keeps the desktop reader\'s bound', () => {
    const pageScript = readFileSync(join(checkout, 'src/backends/web/page.js'), 'utf8');
    const script = pageScript.match(/const maxRecordedScript = (\d+) \* 1024 \* 1024;/);
    assert.ok(script, 'maxRecordedScript in page.js');
    assert.equal(2 * Number(script[1]) * 1024 * 1024 + 16 * 1024 * 1024, limit);
});

test('?flight= refuses a redirect to another site and follows one on this site', async t => {
    const p = await page(t);
    await p.goto(base() + '?flight=away.flight');
    await statusIs(p, /sent on to another site, http:\/\/127\.0\.0\.1:\d+: a flight is played from this site only/);
    assert.equal((await stats(p)).graphics, false, 'the program did not start');

    await p.goto(base() + '?flight=moved.flight');
    await p.waitForSelector('#over', { state: 'visible', timeout: 60000 });
    assert.equal((await stats(p)).exitStatus, 0);
});

test('?flight= is bounded, streamed with its bytes shown, and can be stopped', async t => {
    const p = await page(t);
    await p.goto(base() + '?flight=huge.flight');
    await statusIs(p, new RegExp(`larger than ${limit} bytes: it is no recording`));
    await p.goto(base() + '?flight=endless.flight');
    await statusIs(p, new RegExp(`larger than ${limit} bytes: it is no recording`), 120000);
    assert.ok(endlessSent < 2 * limit, `the page stopped reading (${endlessSent} bytes sent)`);
    assert.equal((await stats(p)).graphics, false, 'the program did not start');

    await p.goto(base() + '?flight=trickle.flight');
    await p.waitForFunction(() => window.aerovantStats.fetchedBytes >= 3, null, { timeout: 30000 });
    assert.match(await p.textContent('#status'), /^Fetching the flight trickle\.flight: \d+ bytes$/);
    await p.waitForTimeout(250);   // a person reads it, then stops it
    await p.click('#stop-fetching');
    await statusIs(p, /^Fetching the flight trickle\.flight was stopped\.$/);
    assert.equal(await p.$('#stop-fetching'), null);
    assert.equal((await stats(p)).graphics, false, 'the program did not start');
});

test('"Watch a flight" takes a 6 MB recording, and a recording cut on the title ends', async t => {
    const p = await page(t);
    await p.goto(base());
    await waitForPages(p, 1);
    // 300 passes of 4096 keys ('5', centring the stick) written as escapes: 6 MB, five seconds of flight.
    const row = ' \\x35'.repeat(4096);
    const big = Buffer.from(beforeFlight + Array.from({ length: 300 }, (_, n) => 'keys @' + (n + 1) + row + '\n').join(''));
    assert.ok(big.length > 6e6);
    await p.setInputFiles('#watch', { name: 'big.flight', mimeType: 'text/plain', buffer: big });
    await p.waitForURL(/\?watch=big\.flight$/);
    await p.waitForSelector('#over', { state: 'visible', timeout: 60000 });
    const s = await stats(p);
    assert.equal(s.exitStatus, 0, s.status);
    assert.ok(s.pages >= 2, 'the title and the flight were shown');

    await p.goto(base() + '?flight=title-cut.flight');
    await p.waitForSelector('#over', { state: 'visible', timeout: 60000 });
    assert.equal((await stats(p)).exitStatus, 0);
});

// serve-web.mjs -- serves a folder on 127.0.0.1 for the browser build: `node scripts/serve-web.mjs DIR [PORT]`.
// Only files inside DIR are served, with the types a browser needs (.wasm as application/wasm).
// Used by scripts/web.sh for local play and by the browser tests (which import serveFolder).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
    '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};

// Resolves to the server once it listens; port 0 takes a free one (server.address().port).
export function serveFolder(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (path.endsWith('/')) path += 'index.html';
        const file = resolve(root, '.' + path);
        if (file !== root && !file.startsWith(root + sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((done, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => done(server));
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [folder = 'build-web/site', port = '8080'] = process.argv.slice(2);
    const server = await serveFolder(folder, Number(port));
    console.log(`Aerovant: http://127.0.0.1:${server.address().port}/  (Ctrl-C stops the server)`);
}

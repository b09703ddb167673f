// pngdeflate.mjs -- node pngdeflate.mjs IN.png OUT.png: the same picture with its image data
// compressed (zlib, level 9). The browser build's picture writer stores PNGs uncompressed; the page's
// icons go through this before they are served. Every chunk but the image data is kept as it is.
import { readFileSync, writeFileSync } from "node:fs";
import { deflateSync, inflateSync, crc32 } from "node:zlib";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("Usage: node pngdeflate.mjs IN.png OUT.png");
  process.exit(2);
}
const png = readFileSync(input);
const signature = png.subarray(0, 8);
const chunks = [];
const data = [];
for (let at = 8; at < png.length;) {
  const length = png.readUInt32BE(at);
  const type = png.toString("latin1", at + 4, at + 8);
  const body = png.subarray(at + 8, at + 8 + length);
  if (type === "IDAT") {
    if (data.length === 0) chunks.push({ type: "IDAT" });   // where the image data goes
    data.push(body);
  } else {
    chunks.push({ type, body });
  }
  at += 12 + length;
}
const chunk = (type, body) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  // The CRC covers the type and the body.
  tail.writeUInt32BE(crcOf(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
};
function crcOf(bytes) {
  if (typeof crc32 === "function") return crc32(bytes) >>> 0;
  let c = ~0;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  }
  return ~c >>> 0;
}
const pixels = inflateSync(Buffer.concat(data));
const parts = [signature];
for (const { type, body } of chunks)
  parts.push(type === "IDAT" ? chunk("IDAT", deflateSync(pixels, { level: 9 })) : chunk(type, body));
writeFileSync(output, Buffer.concat(parts));

// A static server for the site folder on the loopback address, as a production host serves it:
// the types the browser insists on (application/wasm for streaming compilation), gzip where
// the browser takes it and it makes the file smaller, a validator (ETag) on every file, and
// the pack's parts, whose names change with their content, kept by the browser for good. Also
// run by `scripts/web.sh --serve`: node web/smoke/serve.js SITE PORT.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.bin': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root`, plus `extra` (URL path -> file) for what a test adds. Resolves with the server
// once it listens; its port is server.address().port; `server.requests` counts what was asked.
function serve(root, port = 0, extra = {}) {
  const encoded = new Map();  // file -> {mtime, etag, plain, gzip}
  const sockets = new Set();
  function load(file, done) {
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) return done(error || new Error('not a file'));
      const known = encoded.get(file);
      if (known && known.mtime === stat.mtimeMs && known.size === stat.size) return done(null, known);
      fs.readFile(file, (readError, data) => {
        if (readError) return done(readError);
        const gzip = zlib.gzipSync(data, {level: 9});
        const entry = {mtime: stat.mtimeMs, size: stat.size, plain: data,
                       gzip: gzip.length < data.length * 0.95 ? gzip : null,
                       etag: `"${crypto.createHash('sha1').update(data).digest('hex')}"`};
        encoded.set(file, entry);
        done(null, entry);
      });
    });
  }
  const held = [];  // {pattern, waiting: [callbacks]}
  const server = http.createServer((req, res) => {
    server.requests = (server.requests || 0) + 1;
    const hold = held.find((h) => h.pattern.test(req.url));
    if (hold) {
      hold.waiting.push(() => respond(req, res));
      return;
    }
    respond(req, res);
  });
  // Requests whose address matches `pattern` wait until the returned function is called.
  server.hold = (pattern) => {
    const hold = {pattern, waiting: []};
    held.push(hold);
    return () => {
      held.splice(held.indexOf(hold), 1);
      for (const go of hold.waiting) go();
    };
  };
  function respond(req, res) {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name === '/') name = '/index.html';
    const base = path.resolve(server.root);
    const file = extra[name] || path.join(base, path.normalize(name));
    if (!extra[name] && !file.startsWith(base + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    load(file, (error, entry) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      const headers = {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': name.startsWith('/pack/') ? 'public, max-age=31536000, immutable'
                                                   : 'no-cache',
        'ETag': entry.etag,
        'Vary': 'Accept-Encoding',
      };
      if (req.headers['if-none-match'] === entry.etag) {
        res.writeHead(304, headers).end();
        return;
      }
      let body = entry.plain;
      if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        body = entry.gzip;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  }
  server.root = root;
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  // Stops at once, open connections too: the network is gone, as far as the page can tell.
  server.shut = () => new Promise((resolve) => {
    server.close(() => resolve());
    for (const socket of sockets) socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  serve(root, Number(port) || 8000).then((server) => {
    console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  });
}

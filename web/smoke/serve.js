// A static server for the site folder on the loopback address, with the types the browser
// insists on (application/wasm for streaming compilation). Also run by `scripts/web.sh
// --serve`: node web/smoke/serve.js SITE PORT.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};

// Serves `root`, plus `extra` (URL path -> file) for what a test adds. Resolves with the server
// once it listens; its port is server.address().port.
function serve(root, port = 0, extra = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name === '/') name = '/index.html';
    const file = extra[name] || path.join(base, path.normalize(name));
    if (!extra[name] && !file.startsWith(base + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      res.end(data);
    });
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

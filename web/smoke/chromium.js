// Debian's Chromium driven through the DevTools protocol over a pipe (--remote-debugging-pipe):
// no browser download and no package beyond Node.js itself. Just what the browser tests
// need: open a page, evaluate in it, press the mouse or a pen, touch, reload, and what the
// page writes on the console.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Chromium {
  // Starts a headless Chromium with its own empty profile. --no-sandbox only as root, where
  // Chromium refuses to start with its sandbox.
  static async launch({binary = '/usr/bin/chromium', width = 1024, height = 768} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskfell-chromium-'));
    const args = ['--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
                  '--no-first-run', '--no-default-browser-check', '--disable-extensions',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync', '--mute-audio', '--lang=en-US',
                  `--window-size=${width},${height}`, 'about:blank'];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(binary, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    let stderr = '';
    child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
    const browser = new Chromium(child, profile, () => stderr);
    await browser.send('Target.setDiscoverTargets', {discover: true});
    return browser;
  }

  constructor(child, profile, stderr) {
    this.child = child;
    this.profile = profile;
    this.stderr = stderr;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    let buffer = '';
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        this.dispatch(JSON.parse(buffer.slice(0, end)));
        buffer = buffer.slice(end + 1);
      }
    });
    child.on('exit', (code) => {
      for (const {reject} of this.pending.values())
        reject(new Error(`Chromium exited (${code}): ${this.stderr()}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.slice()) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Resolves with the first event `method` (of `sessionId`) for which `match` holds.
  waitForEvent(method, sessionId, match = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.listeners = this.listeners.filter((l) => l !== listener);
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const listener = (m) => {
        if (m.method !== method || m.sessionId !== sessionId || !match(m.params)) return;
        clearTimeout(timer);
        this.listeners = this.listeners.filter((l) => l !== listener);
        resolve(m.params);
      };
      this.listeners.push(listener);
    });
  }

  async newPage() {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Log.enable');
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), this.exited]);
    } catch (e) {
      this.child.kill();
    }
    await this.exited;
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.errors = [];
    // What the page and the browser wrote on the console about it: {level, text, url, source,
    // byTest}, byTest when it came from code a test ran in the page (evaluate), not the page's.
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.exceptionThrown')
        this.errors.push(m.params.exceptionDetails.exception?.description ||
                         m.params.exceptionDetails.text);
      if (m.method === 'Runtime.consoleAPICalled') {
        const text = m.params.args.map((a) => a.value !== undefined ? String(a.value)
                                                                     : a.description || '');
        const frame = m.params.stackTrace?.callFrames?.[0];
        this.console.push({level: m.params.type, text: text.join(' '), url: frame?.url || '',
                           byTest: !!frame && !frame.url});
      }
      if (m.method === 'Log.entryAdded') {
        const e = m.params.entry;
        const frame = e.stackTrace?.callFrames?.[0];
        this.console.push({level: e.level, text: e.text, url: e.url || '', source: e.source,
                           byTest: !!frame && !frame.url});
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  close() { return this.browser.send('Target.closeTarget', {targetId: this.targetId}); }

  async goto(url) {
    const loaded = this.browser.waitForEvent('Page.loadEventFired', this.sessionId);
    const result = await this.send('Page.navigate', {url});
    if (result.errorText) throw new Error(`cannot open ${url}: ${result.errorText}`);
    await loaded;
  }

  async reload() {
    const loaded = this.browser.waitForEvent('Page.loadEventFired', this.sessionId);
    await this.send('Page.reload');
    await loaded;
  }

  // The value of `expression` in the page (promises awaited); a thrown error is thrown here.
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description ||
                                      exceptionDetails.text}`);
    }
    return result.value;
  }

  // Waits until `expression` is truthy in the page and returns its value. A page that is
  // navigating meanwhile is asked again once it has.
  async waitFor(expression, timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      let value;
      try {
        value = await this.evaluate(expression);
      } catch (e) {
        if (!/navigated or closed|context/i.test(e.message) || Date.now() > until) throw e;
      }
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // A mouse's event, or a pen's with `pointerType` 'pen'.
  mouse(type, x, y, pointerType = 'mouse') {
    return this.send('Input.dispatchMouseEvent', {
      type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
      pointerType,
    });
  }

  // A key pressed and released: KEY as in KeyboardEvent.key ("Escape"), CODE its key code.
  async press(key, code) {
    for (const type of ['keyDown', 'keyUp'])
      await this.send('Input.dispatchKeyEvent', {type, key, code: key, windowsVirtualKeyCode: code});
  }

  touch(type, x, y) {
    return this.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 1}],
    });
  }
}

module.exports = {Chromium};

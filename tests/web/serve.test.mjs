// The site's dev server (window/web/serve.mjs) in a process of its own, as `./dev web
// serve` runs it, sent what a hostile page or a careless user can make it take: raw
// request lines, paths out of its folder, downloads cut short, bad ports.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {once} from 'node:events';
import {mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {connect, createServer} from 'node:net';
import {networkInterfaces, tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {after, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const serverScript = join(here, '../../window/web/serve.mjs');
const kPatience = 20000;

// A folder to serve, beside a secret the server must not give away: links out of the
// folder to it and to its folder, a link inside, a folder named index.html, a FIFO, and
// a download big enough that a client cutting it short leaves the server mid-file.
const top = mkdtempSync(join(tmpdir(), 'sf-serve-'));
const site = join(top, 'site');
const kPage = "<!DOCTYPE html>\n<title>page</title>\n<script>document.title = 'ran';</script>\n";
mkdirSync(join(site, 'folder/index.html'), {recursive: true});
mkdirSync(join(site, 'empty'));
writeFileSync(join(site, 'index.html'), kPage);
writeFileSync(join(site, 'big.wasm'), Buffer.alloc(8 << 20));
writeFileSync(join(top, 'secret.txt'), 'secret\n');
symlinkSync(join(top, 'secret.txt'), join(site, 'out.txt'));
symlinkSync(top, join(site, 'up'));
symlinkSync('index.html', join(site, 'alias.html'));
execFileSync('mkfifo', [join(site, 'pipe.txt')]);
after(() => rmSync(top, {recursive: true, force: true}));

// serve.mjs with `args`, its output so far and how it ended.
function run(args) {
  const child = spawn(process.execPath, [serverScript, ...args], {
    cwd: top,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const result = {child, stdout: '', stderr: '', exited: once(child, 'exit')};
  child.stdout.on('data', chunk => {
    result.stdout += chunk;
  });
  child.stderr.on('data', chunk => {
    result.stderr += chunk;
  });
  return result;
}

// The server on a free port, once it says where.
async function startServer(options = []) {
  const server = run([...options, site, '0']);
  const deadline = Date.now() + kPatience;
  while (!/ at http:\/\/127\.0\.0\.1:(\d+)\//.test(server.stdout)) {
    assert.equal(server.child.exitCode, null, `the server ended: ${server.stderr}`);
    assert.ok(Date.now() < deadline, 'the server never said where it listens');
    await new Promise(resolve => server.child.stdout.once('data', resolve));
  }
  server.port = Number(server.stdout.match(/:(\d+)\//)[1]);
  return server;
}

// The answer to `requestLine` sent as it is, on a connection of its own: status,
// headers (lower-case names) and body.
function ask(port, requestLine, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const socket = connect(port, host);
    const chunks = [];
    socket.setTimeout(kPatience, () => socket.destroy(new Error(`no answer to ${requestLine}`)));
    socket.on('data', chunk => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const split = text.indexOf('\r\n\r\n');
      const [status, ...fields] = text.slice(0, split).split('\r\n');
      const headers = {};
      for (const field of fields) {
        const colon = field.indexOf(':');
        headers[field.slice(0, colon).toLowerCase()] = field.slice(colon + 1).trim();
      }
      resolve({status: Number(status.split(' ')[1]), headers, body: text.slice(split + 4)});
    });
    // Not half-closed: the server would take that for a client gone before its answer.
    socket.write(`${requestLine}\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
  });
}

const kRequests = [
  // [request line, the statuses that answer it]
  ['GET /% HTTP/1.1', [400]],
  ['GET /%E0%A4%A HTTP/1.1', [400]],
  ['GET /%c0%ae%c0%ae/ HTTP/1.1', [400]],
  ['GET /%00 HTTP/1.1', [400]],
  ['GET http://h:99999/ HTTP/1.1', [400]],
  ['GET http://[ HTTP/1.1', [400]],
  ['GET index.html HTTP/1.1', [400]],
  ['GET /..%2fsecret.txt HTTP/1.1', [403, 404]],
  ['GET /out.txt HTTP/1.1', [403, 404]],
  ['GET /up/secret.txt HTTP/1.1', [403, 404]],
  ['GET /folder/ HTTP/1.1', [403, 404]],
  ['GET /folder/index.html HTTP/1.1', [403, 404]],
  ['GET /empty/ HTTP/1.1', [403, 404]],
  ['GET /pipe.txt HTTP/1.1', [403, 404]],
  ['GET /missing.js HTTP/1.1', [404]],
  ['POST / HTTP/1.1', [405]],
  ['PUT /index.html HTTP/1.1', [405]],
  ['DELETE /index.html HTTP/1.1', [405]],
  ['OPTIONS * HTTP/1.1', [405]],
  ['GET / HTTP/1.1', [200]],
  ['GET /index.html?scale=2 HTTP/1.1', [200]],
  ['GET /alias.html HTTP/1.1', [200]],
  ['GET http://127.0.0.1/index.html HTTP/1.1', [200]],
  ['HEAD / HTTP/1.1', [200]],
];

test('every request line is answered, and the server serves the page after them all', async t => {
  const server = await startServer();
  t.after(() => server.child.kill());
  for (const [line, statuses] of kRequests) {
    await t.test(line, async () => {
      const {status, headers, body} = await ask(server.port, line);
      assert.ok(statuses.includes(status), `answered ${status}`);
      // (Node's HTTP parser answers a target it cannot read itself, with no body.)
      if (body !== '' || line.startsWith('HEAD'))
        assert.equal(headers['x-content-type-options'], 'nosniff');
      if (status === 405) assert.equal(headers.allow, 'GET, HEAD');
      if (status === 200) {
        assert.match(
          headers['content-security-policy'],
          /script-src 'self' 'wasm-unsafe-eval' 'sha256-/,
        );
        assert.equal(Number(headers['content-length']), kPage.length);
        assert.equal(body, line.startsWith('HEAD') ? '' : kPage);
      }
      assert.ok(!body.includes('secret'), 'nothing from outside the folder');
    });
  }
  const {status, body} = await ask(server.port, 'GET / HTTP/1.1');
  assert.deepEqual([status, body], [200, kPage]);
  assert.equal(server.child.exitCode, null, 'the server runs on');
  assert.equal(server.stderr, '');
});

// The server's open files and sockets, as the system counts them.
const openFiles = pid => readdirSync(`/proc/${pid}/fd`).length;

test('300 downloads cut short by the client leave no file open', async t => {
  const server = await startServer();
  t.after(() => server.child.kill());
  await ask(server.port, 'GET / HTTP/1.1'); // whatever the first answer opens for good
  const before = openFiles(server.child.pid);
  for (let i = 0; i < 300; ++i) {
    const socket = connect(server.port, '127.0.0.1');
    socket.write('GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    await once(socket, 'data');
    socket.destroy();
    await once(socket, 'close');
  }
  // The server hears of each client going a little after it has gone.
  const deadline = Date.now() + kPatience;
  let now = openFiles(server.child.pid);
  while (now > before && Date.now() < deadline) {
    await new Promise(resolve => setTimeout(resolve, 50));
    now = openFiles(server.child.pid);
  }
  assert.ok(now <= before, `${before} open before, ${now} after`);
  assert.equal((await ask(server.port, 'GET / HTTP/1.1')).status, 200);
});

test('a bad port, a busy one, no folder or an unknown option is one line on stderr and a non-zero exit', async t => {
  const busy = createServer();
  await new Promise(resolve => busy.listen(0, '127.0.0.1', resolve));
  const busyPort = String(busy.address().port);
  try {
    for (const [what, args, said] of [
      [
        'a port past 65535',
        [site, '99999'],
        'the port is a whole number from 0 to 65535, not "99999"',
      ],
      [
        'a port that is no number',
        [site, 'abc'],
        'the port is a whole number from 0 to 65535, not "abc"',
      ],
      ['a busy port', [site, busyPort], `port ${busyPort} is in use: give another`],
      ['a folder that is not there', ['nowhere', '0'], 'no folder "nowhere"'],
      [
        'an option it does not know',
        ['--all', site, '0'],
        'unknown option "--all"; the one option is --lan',
      ],
      [
        'a bad port with --lan',
        ['--lan', site, '99999'],
        'the port is a whole number from 0 to 65535, not "99999"',
      ],
    ]) {
      await t.test(what, async () => {
        const result = run(args);
        const timer = setTimeout(() => result.child.kill(), kPatience);
        const [code] = await result.exited;
        clearTimeout(timer);
        assert.ok(code !== null && code !== 0, `ended with ${code}`);
        assert.equal(result.stderr, `serve.mjs: ${said}\n`);
        assert.equal(result.stdout, '');
      });
    }
  } finally {
    busy.close();
  }
});

// Whether a connection to `host` is answered by the server at `port`, or refused.
async function answers(port, host) {
  try {
    return (await ask(port, 'GET / HTTP/1.1', host)).status === 200;
  } catch (error) {
    if (error.code === 'ECONNREFUSED') return false;
    throw error;
  }
}

// 127.0.0.2 is this machine too, but not the address a server kept to 127.0.0.1 listens
// on: what answers there answers on every interface.
const kOtherAddresses = [
  '127.0.0.2',
  ...Object.values(networkInterfaces())
    .flat()
    .filter(({family, internal}) => !internal && (family === 'IPv4' || family === 4))
    .map(({address}) => address),
];

test('on this machine alone by default; with --lan on every interface, with a warning', async t => {
  for (const [options, everywhere, warning] of [
    [[], false, ''],
    [
      ['--lan'],
      true,
      `serve.mjs: warning: --lan serves "${site}" to every machine that can reach this one\n`,
    ],
  ]) {
    await t.test(options.join(' ') || 'no option', async () => {
      const server = await startServer(options);
      try {
        assert.ok(await answers(server.port, '127.0.0.1'), 'answers on 127.0.0.1');
        for (const host of kOtherAddresses) {
          assert.equal(await answers(server.port, host), everywhere, `answers on ${host}`);
        }
        // Every address it can be reached at, each once, on its one line.
        const said = server.stdout.split('\n')[0];
        for (const host of everywhere ? kOtherAddresses.slice(1) : []) {
          assert.ok(said.includes(`http://${host}:${server.port}/`), said);
        }
        // (Written before the address, but read from a pipe of its own.)
        const deadline = Date.now() + kPatience;
        while (server.stderr.length < warning.length && Date.now() < deadline) {
          await new Promise(resolve => setTimeout(resolve, 20));
        }
        assert.equal(server.stderr, warning);
      } finally {
        server.child.kill();
      }
    });
  }
});

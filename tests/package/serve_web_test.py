# scripts/serve-web as a browser and a hostile client meet it: the real
# script, each run in a process group of its own on a port it picks itself
# (0), serving a small page made here, and asked over plain sockets. Every
# wait is bounded, and every run is ended at exit. Each check that fails is
# named; the test fails if any does.
#   serve_web_test.py SOURCE-DIR
import atexit
import gzip
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from email.utils import formatdate

script = os.path.join(sys.argv[1], 'scripts', 'serve-web')
kBound = 60  # s, for anything the server should do at once; many times what a loaded machine needs
failures = []
runs = []
scratch = tempfile.mkdtemp()
atexit.register(shutil.rmtree, scratch, True)


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print(f'FAIL: {name}{": " + detail if detail else ""}')
    return ok


# ---- the script, run ----

def end_run(run):
    if run.poll() is None:
        try:
            os.killpg(run.pid, signal.SIGTERM)
            run.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


def end_runs():
    for run in runs:
        end_run(run)
        run.err.close()
        run.stdout.close()


atexit.register(end_runs)


def start(*args, env=None):
    """Starts scripts/serve-web ARGS in a group of its own, its standard
    error into a file (it logs every request there)."""
    err = open(os.path.join(scratch, f'err{len(runs)}'), 'w+')
    run = subprocess.Popen([script, *args], stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL,
                           start_new_session=True, env={**os.environ, **(env or {})})
    run.err = err
    runs.append(run)
    return run


def stderr_of(run):
    run.err.seek(0)
    return run.err.read()


def address_of(run):
    """The port the run says it listens on, from its first line; None if it
    ends or says nothing else first."""
    deadline = time.monotonic() + kBound
    line = b''
    while not line.endswith(b'\n') and time.monotonic() < deadline:
        ready, _, _ = select.select([run.stdout], [], [], deadline - time.monotonic())
        if not ready:
            break
        byte = os.read(run.stdout.fileno(), 1)
        if not byte:
            break
        line += byte
    found = re.fullmatch(rb'Quillan: open http://127\.0\.0\.1:([0-9]+)/ \(Ctrl\+C stops the server\)\n', line)
    check('the first line is the address', found, f'{line!r}; standard error: {stderr_of(run)!r}')
    return int(found.group(1)) if found else None


def finished(run, bound=kBound):
    """The run's status and standard output once it ends, or None after
    bound seconds."""
    try:
        out, _ = run.communicate(timeout=bound)
        return run.returncode, out.decode()
    except subprocess.TimeoutExpired:
        return None


def threads_of(run):
    with open(f'/proc/{run.pid}/status') as status:
        return int(re.search(r'^Threads:\s+([0-9]+)', status.read(), re.M).group(1))


def sockets_of(run):
    """How many sockets the run has open, its own included."""
    folder = f'/proc/{run.pid}/fd'
    count = 0
    for fd in os.listdir(folder):
        try:
            count += os.readlink(os.path.join(folder, fd)).startswith('socket:')
        except FileNotFoundError:
            pass  # closed since the listing
    return count


# ---- the client ----

def connect(port):
    return socket.create_connection(('127.0.0.1', port), timeout=kBound)


leftover = {}  # socket -> bytes received after the last answer read


def receive(sock, deadline, until=None, count=None):
    """Bytes from sock: up to the end of the connection, or up to and
    including `until`, or `count` of them; fewer if the connection ends or
    the deadline passes first."""
    data = leftover.pop(sock, b'')
    while True:
        if until is not None and until in data:
            cut = data.index(until) + len(until)
            break
        if count is not None and len(data) >= count:
            cut = count
            break
        left = deadline - time.monotonic()
        if left <= 0:
            cut = len(data)
            break
        sock.settimeout(left)
        try:
            chunk = sock.recv(65536)
        except (socket.timeout, ConnectionResetError):
            chunk = b''
        if not chunk:
            cut = len(data)
            break
        data += chunk
    leftover[sock] = data[cut:]
    return data[:cut]


def read_response(sock, method='GET'):
    """(status, {lower-case name: value}, body) of the next answer on sock,
    or None if none comes within the bound."""
    deadline = time.monotonic() + kBound
    head = receive(sock, deadline, until=b'\r\n\r\n')
    if not head.endswith(b'\r\n\r\n'):
        return None
    lines = head.decode('latin-1').split('\r\n')
    status = int(lines[0].split(' ')[1])
    headers = {}
    for line in lines[1:]:
        if line:
            name, _, value = line.partition(':')
            headers[name.lower()] = value.strip()
    length = 0 if method == 'HEAD' or status == 304 else int(headers.get('content-length', 0))
    return status, headers, receive(sock, deadline, count=length)


def fetch(port, target, headers=(), method='GET'):
    """(status, headers, body) of a request on a connection of its own;
    (None, {}, b'') when none comes."""
    try:
        with connect(port) as sock:
            lines = [f'{method} {target} HTTP/1.1', 'Host: 127.0.0.1', 'Connection: close', *headers]
            sock.sendall(('\r\n'.join(lines) + '\r\n\r\n').encode())
            return read_response(sock, method) or (None, {}, b'')
    except OSError as error:
        print(f'{method} {target}: {error}')
        return None, {}, b''


def closed_by_server(sock, deadline):
    """Whether the server closes sock before the deadline, its answer if any read first."""
    while time.monotonic() < deadline:
        sock.settimeout(max(deadline - time.monotonic(), 0.001))
        try:
            if not sock.recv(65536):
                return True
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False
    return False


def send_quietly(sock, data):
    try:
        sock.send(data)
    except OSError:
        pass  # closed by the server


# ---- the page ----

page = os.path.join(scratch, 'page')
outside = os.path.join(scratch, 'outside')
files = {
    'index.html': b'<!doctype html><title>the page</title>' * 20,
    'index.js': b'console.log("the script");\n' * 50,
    'sub/index.html': b'<p>a folder of the page</p>',
    'nolisting/a.txt': b'a file in a folder without index.html',
    'big.data': os.urandom(4 << 20),  # more than any socket buffer holds
}
for name, content in files.items():
    os.makedirs(os.path.dirname(os.path.join(page, name)), exist_ok=True)
    with open(os.path.join(page, name), 'wb') as f:
        f.write(content)
os.makedirs(outside)
for name in ('index.html', 'secret.txt'):
    with open(os.path.join(outside, name), 'w') as f:
        f.write('outside the page\n')
with open(os.path.join(scratch, 'secret.txt'), 'w') as f:
    f.write('beside the page\n')
os.symlink('index.js', os.path.join(page, 'inside-link.js'))
os.symlink('/etc/passwd', os.path.join(page, 'leak.txt'))
os.symlink(outside, os.path.join(page, 'linked'))
os.mkfifo(os.path.join(page, 'fifo'))

# ---- the cases ----

# The server for most cases has a timeout far above any bound here, so that
# an answer that comes is surely an answer and not the timeout's close.
server = start('0', page, env={'QUILLAN_SERVE_TIMEOUT': '3600'})
port = address_of(server)
if port is None or not check('port 0 gives a real port', port != 0):
    sys.exit(1)
idle_sockets = sockets_of(server)  # the one it listens on, and any of its own

# Paths: (target, status, body or None for a refusal). Every refusal's
# body is a short word of its own, never a file's bytes.
text = files['index.html']
for target, status, body in [
    ('/', 200, text),
    ('/index.html', 200, text),
    ('/index.html?v=2', 200, text),
    ('/./index.html', 200, text),
    ('http://127.0.0.1/index.html', 200, text),
    ('/sub/', 200, files['sub/index.html']),
    ('/sub', 200, files['sub/index.html']),
    ('/inside-link.js', 200, files['index.js']),  # a link whose real path is inside
    ('/leak.txt', 404, None),  # a link to /etc/passwd
    ('/linked/', 404, None),  # a linked folder out of the page, its index.html
    ('/linked/secret.txt', 404, None),
    ('/nolisting/', 404, None),  # a folder without index.html: no listing
    ('/nolisting', 404, None),
    ('/fifo', 404, None),  # no regular file (opened, it would block)
    ('/missing.js', 404, None),
    ('/../secret.txt', 404, None),
    ('/%2e%2e/secret.txt', 404, None),
    ('/%2E%2E%2Fsecret.txt', 404, None),
    ('/..%2fsecret.txt', 404, None),
    ('/sub/../../secret.txt', 404, None),
    ('http://127.0.0.1/../secret.txt', 404, None),
    ('//etc/passwd', 404, None),
    ('/etc/passwd', 404, None),
    (os.path.join(scratch, 'secret.txt'), 404, None),
    ('/%00', 400, None),
    ('/index.html%00.js', 400, None),
    ('/%zz', 400, None),
    ('index.html', 400, None),
]:
    got, headers, content = fetch(port, target)
    if check(f'GET {target} gives {status}', got == status, f'got {got}'):
        if body is not None:
            check(f'GET {target} gives the file', content == body, f'{content[:80]!r}')
        else:
            check(f'GET {target} gives no file', len(content) < 64 and b'side the page' not in content
                  and b'root:' not in content, f'{content[:80]!r}')

# Accept-Encoding: (value, whether the answer is gzipped).
script_text = files['index.js']
for value, gzipped in [
    ('gzip', True),
    ('gzip, deflate, br', True),
    ('br;q=1, gzip;q=0.5', True),
    ('*', True),
    ('gzip;q=0', False),
    ('gzip; q=0.0', False),
    ('deflate, gzip;q=0', False),
    ('gzip;q=0, *', False),
    ('*;q=0', False),
    ('identity', False),
    (None, False),
]:
    got, headers, content = fetch(port, '/index.js', [f'Accept-Encoding: {value}'] if value else [])
    encoded = headers.get('content-encoding') == 'gzip'
    check(f'Accept-Encoding: {value} is {"" if gzipped else "not "}gzipped', got == 200 and encoded == gzipped,
          f'{got}, {headers}')
    check(f'Accept-Encoding: {value} gives the script', (gzip.decompress(content) if encoded else content)
          == script_text)
    check(f'Accept-Encoding: {value} varies', headers.get('vary') == 'Accept-Encoding')

# A file rewritten within the same second, at the same size: served fresh,
# plain and gzipped, and its old copy is not taken as current.
fresh = os.path.join(page, 'fresh.js')
second = (int(time.time()) - 10) * 10**9  # ns
etags = {}
for version, offset in ((b'first', 100_000_000), (b'other', 600_000_000)):  # ns into the second
    with open(fresh, 'wb') as f:
        f.write(b'let version = "' + version + b'";\n')
    os.utime(fresh, ns=(second + offset, second + offset))
    for encoding in ('identity', 'gzip'):
        got, headers, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}'])
        if headers.get('content-encoding') == 'gzip':
            content = gzip.decompress(content)
        check(f'the {version.decode()} version is served ({encoding})', got == 200 and version in content,
              f'{got}, {content!r}')
        old = etags.get(encoding)
        if old:
            got, headers_now, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}',
                                                                  f'If-None-Match: {old}'])
            if headers_now.get('content-encoding') == 'gzip':
                content = gzip.decompress(content)
            check(f'the first version\'s ETag is not current ({encoding})', got == 200 and version in content,
                  f'{got}')
        etags[encoding] = headers.get('etag')
        got, _, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}',
                                                    f'If-None-Match: {headers.get("etag")}'])
        check(f'the {version.decode()} version\'s own ETag gives 304 ({encoding})', got == 304, f'{got}')
        since = formatdate(second // 10**9, usegmt=True)
        got, _, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}', f'If-Modified-Since: {since}'])
        check(f'If-Modified-Since its own second sends the file ({encoding})', got == 200, f'{got}')
check('plain and gzipped copies have ETags of their own', etags['identity'] != etags['gzip'], str(etags))

# Requests that are no HTTP/1.x request for a file, sent raw: (bytes, the
# status line's start); each is answered at once and the connection closed.
for name, request, status in [
    ('HTTP/0.9', b'GET /\r\n', b'HTTP/1.1 505 '),
    ('a request line of one word', b'GET\r\n', b'HTTP/1.1 400 '),
    ('HTTP/2.0', b'GET / HTTP/2.0\r\n\r\n', b'HTTP/1.1 505 '),
    ('a header without a colon', b'GET / HTTP/1.1\r\nHost: x\r\nno colon\r\n\r\n', b'HTTP/1.1 400 '),
    ('a folded header', b'GET / HTTP/1.1\r\nHost: x\r\n continued\r\n\r\n', b'HTTP/1.1 400 '),
    ('a request line of 9000 bytes', b'GET /' + b'a' * 9000 + b' HTTP/1.1\r\n\r\n', b'HTTP/1.1 414 '),
    ('a header of 70000 bytes', b'GET / HTTP/1.1\r\nX: ' + b'a' * 70000 + b'\r\n\r\n', b'HTTP/1.1 431 '),
    ('101 headers', b'GET / HTTP/1.1\r\n' + b'X: a\r\n' * 101 + b'\r\n', b'HTTP/1.1 431 '),
]:
    with connect(port) as sock:
        sock.sendall(request)
        answer = receive(sock, time.monotonic() + kBound)  # to the end of the connection
        check(f'{name} gets {status.decode().strip()} and the end', answer.startswith(status), f'{answer[:60]!r}')

# Other methods, HEAD, and two requests on one connection.
got, headers, _ = fetch(port, '/', method='POST')
check('POST gets 405 with Allow', got == 405 and headers.get('allow') == 'GET, HEAD', f'{got}, {headers}')
got, headers, content = fetch(port, '/', method='HEAD')
check('HEAD gives the length and no body', got == 200 and headers.get('content-length') == str(len(text))
      and content == b'', f'{got}, {headers}')
with connect(port) as sock:
    sock.sendall(b'GET /index.html HTTP/1.1\r\nHost: x\r\n\r\nGET /index.js HTTP/1.1\r\nHost: x\r\n\r\n')
    first, second_answer = read_response(sock), read_response(sock)
    check('two requests on one connection get two answers', first and second_answer
          and first[2] == text and second_answer[2] == script_text)

# A client that asks for a big file again and again and never reads holds
# its own connection, not the server.
with connect(port) as reader:
    reader.sendall(b'GET /big.data HTTP/1.1\r\nHost: x\r\n\r\n' * 20)
    check('the page is served while a client does not read', fetch(port, '/')[0] == 200)

# 300 half-sent requests, more than the 256 connections it keeps open: it
# holds no more than those, and a request that comes after them is served
# at once, in the place of the one that has waited longest.
crowd = []
try:
    while len(crowd) < 300:
        crowd.append(connect(port))
        crowd[-1].sendall(b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n')
except OSError as error:
    check('300 connections are taken', False, f'connection {len(crowd) + 1}: {error}')
check('the page is served past 300 half-sent requests', fetch(port, '/')[0] == 200)
held_by_server = sockets_of(server)
check('the server holds at most 256 connections', held_by_server - idle_sockets <= 256,
      f'{held_by_server - idle_sockets} connections')
for sock in crowd:
    sock.close()

# Another program on the port: one line, status 1, no address.
expected = (f'scripts/serve-web: port {port} on 127.0.0.1 is in use by another program;'
            ' give another port, or 0 for any free one\n')
ended = finished(start(str(port), page))
check('a port in use ends the run', ended is not None)
if ended:
    status, out = ended
    check('a port in use gives status 1', status == 1, f'{status}')
    check('a port in use prints no address', out == '', repr(out))
    check('a port in use says so in one line', stderr_of(runs[-1]) == expected, repr(stderr_of(runs[-1])))
check('the first server still serves', fetch(port, '/')[0] == 200)

# Arguments the script refuses before it builds or binds anything.
for args in [('x', page), ('65536', page), ('0', os.path.join(scratch, 'none')), ('0', page, 'more')]:
    ended = finished(start(*args))
    check(f'serve-web {" ".join(args)} is refused with status 2', ended and ended[0] == 2 and ended[1] == '',
          f'{ended}, {stderr_of(runs[-1])!r}')

# Connections that would each hold a thread of a server with one a
# connection: idle ones, half-sent ones, one that sends its head a byte at
# a time, one that asks for a big file and never reads.
# With a timeout of 1 s, each is closed by the server, and its threads do
# not grow with its connections (one serves them all).
quick = start('0', page, env={'QUILLAN_SERVE_TIMEOUT': '1'})
quick_port = address_of(quick)
if quick_port is not None:
    quick_idle_sockets = sockets_of(quick)
    opened = time.monotonic()
    held = [connect(quick_port) for _ in range(50)]
    for sock in held[25:]:
        sock.sendall(b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n')
    trickle = connect(quick_port)
    reader = connect(quick_port)
    reader.sendall(b'GET /big.data HTTP/1.1\r\nHost: x\r\n\r\n' * 20)
    deadline = time.monotonic() + kBound
    most = 0
    first_close = None
    open_ones = list(held)
    byte = 0
    while open_ones and time.monotonic() < deadline:
        most = max(most, threads_of(quick))
        send_quietly(trickle, b'GET / HTTP/1.1\r\nX: '[byte:byte + 1] or b'a')
        byte += 1
        ready, _, _ = select.select(open_ones, [], [], 0.2)
        for sock in ready:
            if closed_by_server(sock, time.monotonic() + 0.01):
                open_ones.remove(sock)
                sock.close()
                first_close = first_close or time.monotonic()
    check('idle and half-sent connections are closed after the timeout', not open_ones,
          f'{len(open_ones)} of {len(held)} still open after {kBound} s')
    check('no connection is closed before the timeout', first_close and first_close - opened >= 1,
          f'the first after {first_close and first_close - opened} s')
    check('the connections hold no threads', most <= 2, f'{most} threads')
    check('the page is served once they are gone', fetch(quick_port, '/')[0] == 200)
    # The server ends the trickling and the unread connections too: then it
    # holds no connection.
    while sockets_of(quick) > quick_idle_sockets and time.monotonic() < deadline:
        send_quietly(trickle, b'a')
        time.sleep(0.2)
    check('a head sent a byte at a time and an unread answer are cut off',
          sockets_of(quick) == quick_idle_sockets, f'{sockets_of(quick) - quick_idle_sockets} left')
    reader.close()
    trickle.close()

# Ctrl+C ends the server at once, without a traceback.
os.killpg(server.pid, signal.SIGINT)
ended = finished(server)
check('Ctrl+C ends the server', ended is not None and ended[0] == -signal.SIGINT, f'{ended}')
check('Ctrl+C prints no traceback', 'Traceback' not in stderr_of(server))

if failures:
    print(f'{len(failures)} checks failed')
    sys.exit(1)
print('ok')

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
        if run.stdin:
            run.stdin.close()


atexit.register(end_runs)


def start(*args, env=None, program=None, cwd=None):
    """Starts scripts/serve-web ARGS (or program's) in a group of its own,
    its standard error into a file (it logs every request there), its
    standard input held open as a terminal's is, and Python's output
    buffered as a user's is."""
    err = open(os.path.join(scratch, f'err{len(runs)}'), 'w+')
    environment = {name: value for name, value in os.environ.items() if name != 'PYTHONUNBUFFERED'}
    run = subprocess.Popen([program or script, *args], stdout=subprocess.PIPE, stderr=err, stdin=subprocess.PIPE,
                           start_new_session=True, env={**environment, **(env or {})}, cwd=cwd)
    run.err = err
    runs.append(run)
    return run


def stderr_of(run):
    run.err.seek(0)
    return run.err.read()


def first_line(run):
    """The run's first line of output, b'' if it ends first."""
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
    return line


def address_of(run):
    """The port the run says it listens on, from its first line; None if it
    ends or says nothing else first."""
    line = first_line(run)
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


def sockets_of(run, sockets=True):
    """How many sockets the run has open, its own included; or how many
    other descriptors."""
    folder = f'/proc/{run.pid}/fd'
    count = 0
    for fd in os.listdir(folder):
        try:
            count += os.readlink(os.path.join(folder, fd)).startswith('socket:') == sockets
        except FileNotFoundError:
            pass  # closed since the listing
    return count


def settles(measure, value):
    """Whether measure() comes to value within the bound."""
    deadline = time.monotonic() + kBound
    while measure() != value and time.monotonic() < deadline:
        time.sleep(0.05)
    return measure() == value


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
idle_files = sockets_of(server, sockets=False)

# Paths: (target, status, body or None for a refusal). Every refusal's
# body is a short word of its own, never a file's bytes.
text = files['index.html']
for target, status, body in [
    ('/', 200, text),
    ('/index.html', 200, text),
    ('/index.html?v=2', 200, text),
    ('/./index.html', 200, text),
    ('http://127.0.0.1/index.html', 200, text),
    ('http:///sub/', 200, files['sub/index.html']),
    ('/index.html?a!~', 200, text),
    ('http://127.0.0.1/sub://', 404, None),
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
    ('gzip;q=x', False),
    ('x-gzip', True),
    ('x-gzip;q=0', False),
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
        info = os.stat(fresh)
        etag = f'"{info.st_ino:x}-{info.st_mtime_ns:x}-{info.st_size:x}{"-gzip" if encoding == "gzip" else ""}"'
        check(f'the {version.decode()} version\'s ETag is its inode, time and size ({encoding})',
              headers.get('etag') == etag, f'{headers.get("etag")}, not {etag}')
        got, _, _ = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}', f'If-None-Match: W/"x",  {etag} '])
        check(f'the {version.decode()} version\'s ETag in a list gives 304 ({encoding})', got == 304, f'{got}')
        got, _, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}',
                                                    f'If-None-Match: {headers.get("etag")}'])
        check(f'the {version.decode()} version\'s own ETag gives 304 ({encoding})', got == 304, f'{got}')
        since = formatdate(second // 10**9, usegmt=True)
        got, _, content = fetch(port, '/fresh.js', [f'Accept-Encoding: {encoding}', f'If-Modified-Since: {since}'])
        check(f'If-Modified-Since its own second sends the file ({encoding})', got == 200, f'{got}')
check('plain and gzipped copies have ETags of their own', etags['identity'] != etags['gzip'], str(etags))

# Requests sent raw, each followed on its connection by a request for the
# script: (name, bytes, status, whether the answer ends the connection).
# An answer that ends it says so (Connection: close) and is the last; one
# that does not is followed by the script's. Malformed requests are
# answered at once.
kDate = re.compile(r'[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT')
kReasons = {400: 'Bad Request', 404: 'Not Found', 405: 'Method Not Allowed', 414: 'URI Too Long',
            431: 'Request Header Fields Too Large', 505: 'HTTP Version Not Supported'}
follow = b'GET /index.js HTTP/1.1\r\nHost: x\r\n\r\n'
line_of = lambda length: b'GET /' + b'a' * (length - len(b'GET / HTTP/1.1\r')) + b' HTTP/1.1\r\n'
head_of = lambda length: b'GET / HTTP/1.1\r\nX: ' + b'a' * (length - len(b'GET / HTTP/1.1\r\nX: \r')) + b'\r\n\r\n'
for name, request, status, ends in [
    ('HTTP/1.1', b'GET / HTTP/1.1\r\nHost: x\r\n\r\n', 200, False),
    ('HTTP/1.1, closed', b'GET / HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n', 200, True),
    ('HTTP/1.0', b'GET / HTTP/1.0\r\n\r\n', 200, True),
    ('HTTP/1.0 for no file', b'GET /missing.js HTTP/1.0\r\n\r\n', 404, True),
    ('no file', b'GET /missing.js HTTP/1.1\r\n\r\n', 404, False),
    ('a bad escape', b'GET /%zz HTTP/1.1\r\n\r\n', 400, True),
    ('empty lines first', b'\r\n\n\r\nGET / HTTP/1.1\r\n\r\n', 200, False),
    ('a body', b'GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc', 200, True),
    ('an empty body', b'GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n', 200, False),
    ('a chunked body', b'GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n', 200, True),
    ('POST', b'POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n', 405, False),
    ('a method that is no word', b'G@T / HTTP/1.1\r\n\r\n', 400, True),
    ('HTTP/1.x', b'GET / HTTP/1.x\r\n\r\n', 400, True),
    ('HTTP/2.0', b'GET / HTTP/2.0\r\n\r\n', 505, True),
    ('HTTP/0.9', b'GET /\r\n', 505, True),
    ('a request line of one word', b'GET\r\n', 400, True),
    ('a DEL in the target', b'GET /\x7f HTTP/1.1\r\n\r\n', 400, True),
    ('a byte above ASCII in the target', b'GET /\xe9 HTTP/1.1\r\n\r\n', 400, True),
    ('a header without a colon first', b'GET / HTTP/1.1\r\nno colon\r\nHost: x\r\n\r\n', 400, True),
    ('a header without a colon', b'GET / HTTP/1.1\r\nHost: x\r\nno colon\r\n\r\n', 400, True),
    ('a header name of two words', b'GET / HTTP/1.1\r\nHost: x\r\nBad Name: x\r\n\r\n', 400, True),
    ('a folded header', b'GET / HTTP/1.1\r\nHost: x\r\n continued\r\n\r\n', 400, True),
    ('a request line of 8192 bytes', line_of(8192) + b'\r\n', 404, False),
    ('a request line of 8193 bytes', line_of(8193) + b'\r\n', 414, True),
    ('a head of 65536 bytes', head_of(65536), 200, False),
    ('a head of 65537 bytes', head_of(65537), 431, True),
    ('100 headers', b'GET / HTTP/1.1\r\n' + b'X: a\r\n' * 100 + b'\r\n', 200, False),
    ('101 headers', b'GET / HTTP/1.1\r\n' + b'X: a\r\n' * 101 + b'\r\n', 431, True),
]:
    with connect(port) as sock:
        sock.sendall(request + follow)
        answer = read_response(sock)
        if not check(f'{name} gets {status}', answer and answer[0] == status, f'{answer and answer[:2]}'):
            continue
        got, headers, content = answer
        check(f'{name}: the answer is dated', kDate.fullmatch(headers.get('date', '')), headers.get('date'))
        check(f'{name}: the answer {"ends" if ends else "keeps"} the connection',
              (headers.get('connection') == 'close') == ends, f'{headers}')
        if status != 200:
            check(f'{name}: the answer is its status', content == f'{status} {kReasons[status]}\n'.encode(),
                  f'{content!r}')
        rest = receive(sock, time.monotonic() + kBound) if ends else read_response(sock)
        if ends:
            check(f'{name}: nothing follows the answer', rest == b'', f'{rest[:60]!r}')
        else:
            check(f'{name}: the script follows', rest and rest[0] == 200 and rest[2] == script_text,
                  f'{rest and rest[:2]}')

# A head that comes in two parts is taken, wherever it is cut: in its
# blank line, or after a request line's 8192 bytes before its newline
# (the pause lets the server read the first part alone).
cut = b'GET / HTTP/1.1\r\nHost: x'
for first, then, status in [(cut + b'\r\n\r', b'\n', 200), (cut + b'\r\n', b'\r\n', 200),
                            (cut + b'\n', b'\n', 200), (line_of(8192)[:-1], b'\n\r\n', 404),
                            (head_of(65540)[:-4], b'', 431)]:  # 65539 bytes: more than the head's bound for sure
    with connect(port) as sock:
        sock.sendall(first)
        time.sleep(0.2)
        sock.sendall(then)
        answer = read_response(sock)
        check(f'a head cut {len(first)} bytes in, before {then!r}, gets {status}', answer and answer[0] == status,
              f'{answer and answer[:2]}')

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

# Every answer is logged, one line each.
logged = stderr_of(server).splitlines()
for line in ['GET /index.html 200', 'HEAD / 200', 'POST / 405', 'GET /missing.js 404', 'GET /%zz 400',
             'GET /fresh.js 304', '(a malformed request) 505', '(a malformed request) 431']:
    check(f'"{line}" is logged', line in logged, f'{logged[-5:]}')

# Every file the server opened is closed again: those of the page (one
# that is no regular file among them) and those of the answers.
check('the files served are closed again', settles(lambda: sockets_of(server, sockets=False), idle_files),
      f'{sockets_of(server, sockets=False) - idle_files} left open')

# A client that reads its answer long after asking gets all of it, though
# it ends the connection: nothing is left behind when it closes.
with socket.socket() as sock:
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)  # no room for the file
    sock.settimeout(kBound)
    sock.connect(('127.0.0.1', port))
    sock.sendall(b'GET /big.data HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
    time.sleep(3)  # past the moment the server waits for the client after its last answer
    answer = receive(sock, time.monotonic() + kBound)
    check('an answer read late comes whole', answer.endswith(b'\r\n\r\n' + files['big.data']),
          f'{len(answer)} bytes')

# A request refused while more of it comes, and one whose body is never
# read: each client gets its whole answer and a clean end, not a reset.
for name, request, status in [
    ('a long request line sent on', b'GET /' + b'a' * (1 << 20), b'HTTP/1.1 414 URI Too Long\r\n'),
    ('a body not read', b'POST / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n' + b'a' * (1 << 20),
     b'HTTP/1.1 405 Method Not Allowed\r\n'),
]:
    try:
        with connect(port) as sock:
            sock.sendall(request)
            sock.shutdown(socket.SHUT_WR)
            answer = b''
            while chunk := sock.recv(65536):
                answer += chunk
        check(f'{name} gets its answer and a clean end', answer.startswith(status) and answer.endswith(b'\n'),
              f'{answer[:60]!r}')
    except OSError as error:
        check(f'{name} gets its answer and a clean end', False, str(error))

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
# One more, kept open after its answer: then every one before it has been
# taken, and the server holds 256.
with connect(port) as last:
    last.sendall(b'GET / HTTP/1.1\r\nHost: x\r\n\r\n')
    check('the last of them is served', (read_response(last) or [None])[0] == 200)
    check('the server holds 256 connections', settles(lambda: sockets_of(server) - idle_sockets, 256),
          f'{sockets_of(server) - idle_sockets} connections')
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
usage = 'usage: scripts/serve-web [PORT [FOLDER]] (PORT from 0 to 65535; 0 takes any free one)\n'
for args, said in [(('x', page), usage), (('65536', page), usage), (('0', page, 'more'), usage),
                   (('0', os.path.join(scratch, 'none')), f'scripts/serve-web: {scratch}/none is not a folder\n')]:
    ended = finished(start(*args))
    check(f'serve-web {" ".join(args)} is refused with status 2', ended and ended[0] == 2 and ended[1] == '',
          f'{ended}, {stderr_of(runs[-1])!r}')
    check(f'serve-web {" ".join(args)} says why', stderr_of(runs[-1]) == said, repr(stderr_of(runs[-1])))

# The highest port is taken as any other (or is in use).
highest = start('65535', page)
line = first_line(highest)
check('port 65535 is taken', line == b'Quillan: open http://127.0.0.1:65535/ (Ctrl+C stops the server)\n'
      or (not line and stderr_of(highest) == expected.replace(str(port), '65535')), f'{line!r}, {stderr_of(highest)!r}')
end_run(highest)

# A timeout that is no number of seconds above 0 is refused.
for value in ('x', '0', '-1', 'nan'):
    ended = finished(start('0', page, env={'QUILLAN_SERVE_TIMEOUT': value}))
    check(f'QUILLAN_SERVE_TIMEOUT={value} is refused with status 2', ended and ended[:2] == (2, ''), f'{ended}')
    check(f'QUILLAN_SERVE_TIMEOUT={value} says why', stderr_of(runs[-1]) ==
          'scripts/serve-web: QUILLAN_SERVE_TIMEOUT must be a number of seconds above 0\n', repr(stderr_of(runs[-1])))

# Without a folder it serves the page that scripts/build-web makes and
# names last, wherever it is run from; here a stand-in builds nothing.
tree = os.path.join(scratch, 'tree')
os.makedirs(os.path.join(tree, 'scripts', 'lib'))
for name in ('serve-web', 'lib/common.sh', 'lib/serve_page.py'):
    shutil.copy2(os.path.join(sys.argv[1], 'scripts', name), os.path.join(tree, 'scripts', name))
with open(os.path.join(tree, 'scripts', 'build-web'), 'w') as f:
    f.write(f'#!/bin/sh\necho building the page\necho {page}\n')
os.chmod(os.path.join(tree, 'scripts', 'build-web'), 0o755)
built = start('0', program=os.path.join(tree, 'scripts', 'serve-web'), cwd=scratch)
built_port = address_of(built)
if built_port is not None:
    check('without a folder it serves the page built', fetch(built_port, '/')[:3:2] == (200, text))
end_run(built)

# Without python3 it says what to install.
bin_folder = os.path.join(scratch, 'bin')
os.makedirs(bin_folder)
for name in os.listdir('/usr/bin'):
    if not name.startswith('python'):
        os.symlink(os.path.join('/usr/bin', name), os.path.join(bin_folder, name))
ended = finished(start('0', page, env={'PATH': bin_folder}))
check('without python3 the run gives status 1', ended and ended[:2] == (1, ''), f'{ended}')
check('without python3 it says so', stderr_of(runs[-1]) ==
      "scripts/serve-web: python3 is missing (Debian's package python3)\n", repr(stderr_of(runs[-1])))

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
    # A port whose last connection the server ended (so that the system
    # keeps it a while) is taken again at once.
    with connect(quick_port) as sock:
        sock.sendall(b'GET /%zz HTTP/1.1\r\n\r\n')
        check('a bad escape ends the connection', receive(sock, time.monotonic() + kBound).startswith(
              b'HTTP/1.1 400 '))
    end_run(quick)
    check('the port just served is taken again at once', address_of(start(str(quick_port), page)) == quick_port)

# Ctrl+C ends the server at once, without a traceback.
os.killpg(server.pid, signal.SIGINT)
ended = finished(server)
check('Ctrl+C ends the server', ended is not None and ended[0] == -signal.SIGINT, f'{ended}')
check('Ctrl+C prints no traceback', 'Traceback' not in stderr_of(server))

if failures:
    print(f'{len(failures)} checks failed')
    sys.exit(1)
print('ok')

# The web page's server behind scripts/serve-web: it serves one folder on
# 127.0.0.1 and nothing else.
#   python3 serve_page.py PORT FOLDER
# It binds first and then prints the address it really listens on (PORT 0
# takes any free port). It serves regular files whose real path, links
# resolved, is inside FOLDER; a folder gives its index.html; nothing is
# listed. Each file goes gzipped to a client that takes gzip, with
# Cache-Control: no-cache and an ETag made of the file's inode, its
# modification time in nanoseconds and its size, so that a file rewritten
# within the same second is never taken for the old one. A connection has
# QUILLAN_SERVE_TIMEOUT seconds (20 unless set) for each request's head and
# as long for each answer, and is closed when it takes longer or stays idle.
# One thread serves every connection (asyncio), so a slow client holds no
# thread; at most kConnections are open at once, and a new one past that
# takes the place of the one that has waited longest for its request.
import asyncio
import errno
import gzip
import os
import re
import signal
import socket
import stat
import sys
import urllib.parse
from email.utils import formatdate

kConnections = 256  # below the 1024 descriptors a process gets by default
kMaxRequestLine = 8192  # bytes
kMaxHead = 65536  # bytes, the request line and the headers
kMaxHeaders = 100
kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.txt': 'text/plain; charset=utf-8',
}
kCompressed = {'.html', '.js', '.wasm', '.data', '.svg'}
kReasons = {200: 'OK', 304: 'Not Modified', 400: 'Bad Request', 404: 'Not Found',
            405: 'Method Not Allowed', 414: 'URI Too Long',
            431: 'Request Header Fields Too Large', 505: 'HTTP Version Not Supported'}
kToken = re.compile(rb"[!#$%&'*+.^_`|~0-9A-Za-z-]+")
kBlankLine = re.compile(rb'\n\r?\n')

packed = {}  # real path -> (the file's key, its gzipped bytes)
connections = set()  # the open connections' writers
waiting = {}  # writer -> None, for the connections waiting for a request, the longest first


def log(line):
    try:
        sys.stderr.write(line + '\n')
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


async def receive_head(reader, buffer):
    """The next request's head from reader, as (head, the bytes after it),
    or (status, b'') for a request to refuse at once, or (None, b'') when
    the client closed first."""
    buffer = bytearray(buffer)
    scanned = 0  # how far the blank line after the head has been looked for
    while True:
        while buffer[:1] in (b'\r', b'\n'):  # empty lines before a request are allowed
            del buffer[:1]
        line, newline, _ = buffer[:kMaxRequestLine + 1].partition(b'\n')
        if not newline and len(buffer) > kMaxRequestLine:
            return 414, b''
        # A request line without three words is refused as soon as it is
        # in. HTTP/0.9's "GET /" has no version and no headers to wait for:
        # it gets 505, in HTTP/1.1's form.
        words = len(line.rstrip(b'\r').split(b' ')) if newline else 3
        if words != 3:
            return (505 if words == 2 else 400), b''
        end = kBlankLine.search(buffer, max(scanned - 2, 0))
        scanned = len(buffer)
        # Without the blank line, the head is all but the last two bytes
        # at least: they may be the blank line's start.
        if (end.start() if end else len(buffer) - 2) > kMaxHead:
            return 431, b''
        if end:
            return bytes(buffer[:end.start()]), bytes(buffer[end.end():])
        data = await reader.read(65536)
        if not data:
            return None, b''
        buffer += data


def parse_head(head):
    """(method, target, version, headers) of a request's head, headers as
    {lower-case name: [values]}; or a status to refuse it with."""
    lines = [line.rstrip(b'\r') for line in head.split(b'\n')]
    words = lines[0].split(b' ')
    if len(words) != 3 or not kToken.fullmatch(words[0]):
        return 400
    method, target, version = words
    if not re.fullmatch(rb'HTTP/[0-9]\.[0-9]', version):
        return 400
    if version not in (b'HTTP/1.0', b'HTTP/1.1'):
        return 505
    if any(byte < 0x21 or byte > 0x7e for byte in target):
        return 400
    if len(lines) - 1 > kMaxHeaders:
        return 431
    headers = {}
    for line in lines[1:]:
        name, colon, value = line.partition(b':')
        if not colon or not kToken.fullmatch(name):  # folded lines included
            return 400
        headers.setdefault(name.decode('ascii').lower(), []).append(
            value.strip(b' \t').decode('latin-1'))
    return method.decode('ascii'), target, version, headers


def request_path(target):
    """The path segments a target names, as bytes; or a status: 400 for a
    target that is no path or a malformed one (a bad escape, a NUL), 404
    for one that climbs out (..)."""
    if target.startswith((b'http://', b'https://')):
        rest = target.split(b'://', 1)[1]
        slash = rest.find(b'/')
        target = rest[slash:] if slash >= 0 else b'/'
    if not target.startswith(b'/'):
        return 400
    path = target.partition(b'?')[0].partition(b'#')[0]
    if re.search(rb'%(?![0-9A-Fa-f]{2})', path):
        return 400
    path = urllib.parse.unquote_to_bytes(path)
    if b'\0' in path:
        return 400
    parts = [part for part in path.split(b'/') if part not in (b'', b'.')]
    if b'..' in parts:
        return 404
    return parts


def inside(root, path):
    return os.path.commonpath([root, path]) == root


def open_page_file(root, parts):
    """An open descriptor of the regular file that parts name in the page,
    with its real path; (None, None) when there is none: the real path is
    outside the page, or it is no regular file (a folder without
    index.html, a fifo, a device)."""
    real = os.path.realpath(os.path.join(root, *parts))
    try:
        if inside(root, real) and stat.S_ISDIR(os.stat(real).st_mode):
            real = os.path.realpath(os.path.join(real, b'index.html'))
        if not inside(root, real) or not stat.S_ISREG(os.stat(real).st_mode):
            return None, None
        # The file was checked by its path: the descriptor is checked again,
        # without following a link put in its place since.
        fd = os.open(real, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None, None
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        return None, None
    return fd, real


def file_key(info):
    return info.st_dev, info.st_ino, info.st_mtime_ns, info.st_size


def read_whole(fd):
    """The file's bytes and the key they go with; the key is None while the
    file keeps changing under the read (being written)."""
    for _ in range(5):
        before = file_key(os.fstat(fd))
        os.lseek(fd, 0, os.SEEK_SET)
        chunks = []
        while chunk := os.read(fd, 1 << 20):
            chunks.append(chunk)
        if file_key(os.fstat(fd)) == before:
            return b''.join(chunks), before
    return b''.join(chunks), None


def takes_gzip(values):
    """Whether Accept-Encoding's values take gzip: named, or covered by *,
    with a q above 0."""
    named = {}
    for item in ','.join(values).split(','):
        coding, *params = [word.strip() for word in item.split(';')]
        q = 1.0
        for param in params:
            key, _, value = param.partition('=')
            if key.strip().lower() == 'q':
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if coding:
            named[coding.lower()] = q
    if 'gzip' in named:
        return named['gzip'] > 0
    if 'x-gzip' in named:
        return named['x-gzip'] > 0
    return named.get('*', 0) > 0


def etag_matches(values, etag):
    for tag in ','.join(values).split(','):
        tag = tag.strip()
        if tag == '*' or tag.removeprefix('W/') == etag:
            return True
    return False


async def send(writer, timeout, status, headers, body, keep):
    lines = [f'HTTP/1.1 {status} {kReasons[status]}', 'Date: ' + formatdate(usegmt=True)]
    lines += [f'{name}: {value}' for name, value in headers]
    if not keep:
        lines.append('Connection: close')
    writer.write(('\r\n'.join(lines) + '\r\n\r\n').encode('latin-1') + body)
    # The whole answer has the timeout: a client that never reads is let go.
    await asyncio.wait_for(writer.drain(), timeout)


async def refuse(writer, timeout, status, keep, extra=()):
    body = f'{status} {kReasons[status]}\n'.encode()
    fields = [('Content-Type', 'text/plain; charset=utf-8'), ('Content-Length', str(len(body))),
              ('Cache-Control', 'no-cache'), *extra]
    await send(writer, timeout, status, fields, body, keep)


async def answer(writer, root, timeout, request):
    """Answers one parsed request; whether the connection may go on."""
    method, target, version, headers = request
    connection = ','.join(headers.get('connection', [])).lower()
    keep = version == b'HTTP/1.1' and 'close' not in [t.strip() for t in connection.split(',')]
    # A body is never read: the connection ends with the answer.
    if headers.get('content-length', ['0']) != ['0'] or 'transfer-encoding' in headers:
        keep = False
    shown = target.decode('ascii')
    if method not in ('GET', 'HEAD'):
        await refuse(writer, timeout, 405, keep, [('Allow', 'GET, HEAD')])
        log(f'{method} {shown} 405')
        return keep
    parts = request_path(target)
    fd = None
    if isinstance(parts, list):
        fd, real = open_page_file(root, parts)
    if fd is None:
        status = parts if isinstance(parts, int) else 404
        await refuse(writer, timeout, status, keep and status != 400)
        log(f'{method} {shown} {status}')
        return keep and status != 400
    try:
        return await answer_file(writer, timeout, method, headers, keep, fd, real, shown)
    finally:
        os.close(fd)


async def answer_file(writer, timeout, method, headers, keep, fd, real, shown):
    extension = os.path.splitext(real)[1].decode('utf-8', 'replace').lower()
    compressible = extension in kCompressed
    gzipped = compressible and takes_gzip(headers.get('accept-encoding', []))
    key = file_key(os.fstat(fd))
    cached = packed.get(real)
    body = cached[1] if gzipped and cached and cached[0] == key else None
    if body is None:
        body, key = read_whole(fd)
        if gzipped:
            body = gzip.compress(body, 9)
            if key:
                packed[real] = (key, body)
    # A file still being written goes as it is, not to be kept.
    fields = [('Cache-Control', 'no-cache' if key else 'no-store')]
    if key:
        etag = '"%x-%x-%x%s"' % (key[1], key[2], key[3], '-gzip' if gzipped else '')
        fields.append(('ETag', etag))
    if compressible:
        fields.append(('Vary', 'Accept-Encoding'))
    # If-Modified-Since is not used: its whole seconds cannot tell two
    # versions of a file written within one second apart.
    if key and etag_matches(headers.get('if-none-match', []), etag):
        await send(writer, timeout, 304, fields, b'', keep)
        log(f'{method} {shown} 304')
        return keep
    fields += [('Content-Type', kTypes.get(extension, 'application/octet-stream')),
               ('Content-Length', str(len(body))), ('X-Content-Type-Options', 'nosniff')]
    if gzipped:
        fields.append(('Content-Encoding', 'gzip'))
    await send(writer, timeout, 200, fields, body if method == 'GET' else b'', keep)
    log(f'{method} {shown} 200')
    return keep


async def linger(reader, writer):
    """Ends the connection after an answer that ends it, reading what the
    client still sends for a moment, so that its unread bytes do not reset
    the connection before the client reads the answer."""
    writer.write_eof()
    try:
        async with asyncio.timeout(2):
            while await reader.read(65536):
                pass
    except TimeoutError:
        pass


async def serve_connection(reader, writer, root, timeout):
    if len(connections) >= kConnections:
        if not waiting:
            writer.transport.abort()  # every one is being answered: no room
            return
        oldest = next(iter(waiting))
        waiting.pop(oldest)
        oldest.transport.abort()
    connections.add(writer)
    # An answer's wait lasts until all of it is with the system, so that
    # nothing is lost when the connection is dropped after it.
    writer.transport.set_write_buffer_limits(0)
    try:
        buffer = b''
        while True:
            waiting[writer] = None
            try:
                head, buffer = await asyncio.wait_for(receive_head(reader, buffer), timeout)
            finally:
                waiting.pop(writer, None)
            if head is None:
                break  # the client closed
            request = parse_head(head) if isinstance(head, bytes) else head
            if isinstance(request, int):
                await refuse(writer, timeout, request, False)
                log(f'(a malformed request) {request}')
                await linger(reader, writer)
                break
            if not await answer(writer, root, timeout, request):
                await linger(reader, writer)
                break
    except (OSError, TimeoutError):
        pass  # the client went, or was too slow to send or to read
    finally:
        connections.discard(writer)
        # Whatever the client left unread is dropped with the connection.
        writer.transport.abort()


async def serve(listener, root, timeout):
    server = await asyncio.start_server(
        lambda reader, writer: serve_connection(reader, writer, root, timeout), sock=listener,
        limit=kMaxHead)
    print(f'Quillan: open http://127.0.0.1:{listener.getsockname()[1]}/'
          ' (Ctrl+C stops the server)', flush=True)
    await server.serve_forever()


def main():
    program = 'scripts/serve-web'
    port, folder = int(sys.argv[1]), sys.argv[2]
    try:
        timeout = float(os.environ.get('QUILLAN_SERVE_TIMEOUT', '20'))  # s
    except ValueError:
        timeout = 0
    if not timeout > 0:
        print(f'{program}: QUILLAN_SERVE_TIMEOUT must be a number of seconds above 0',
              file=sys.stderr)
        return 2
    # Ctrl+C ends the server at once, without a traceback.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    root = os.path.realpath(os.fsencode(folder))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # A port left in TIME_WAIT by the last run is taken again; one that
    # another program listens on is not.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(('127.0.0.1', port))
        listener.listen(128)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f'{program}: port {port} on 127.0.0.1 is in use by another program;'
                  ' give another port, or 0 for any free one', file=sys.stderr)
        else:
            print(f'{program}: cannot listen on 127.0.0.1:{port}: {error.strerror}',
                  file=sys.stderr)
        return 1
    asyncio.run(serve(listener, root, timeout))


sys.exit(main())

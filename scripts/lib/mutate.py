"""scripts/mutate's work: plants small faults in the lines a change touches,
each in a copy of the tree, runs the tests that cover the file, and names
each fault that no test caught. See scripts/mutate and docs/testing.md."""

import argparse
import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Which test command covers which path: the first pattern (a regular
# expression searched in the path) that matches decides. "ctest ARGS" is the
# "tests" build of the copy, brought up to date, then ctest ARGS in it; any
# other command runs as it is, in the copy's top folder.
MAP = r"""
^platform/windows/|^packaging/windows/              scripts/test-windows
^scripts/(build-windows|test-windows)$              scripts/test-windows
^platform/web/|^web/                                scripts/test-web
^scripts/(build-web|test-web)$                      scripts/test-web
^scripts/(serve-web|lib/serve_page\.py)$            ctest -R '^serve_web$'
^(app|platform/linux)/(wayland_connection|window_manager_check|glfw_platform)   ctest -L '^(program|desktop)$'
^(app|render|walkers|platform)/                     ctest -L '^(unit|gl|program|pictures|desktop)$'
^scripts/screenshots$                               ctest -L pictures
^scripts/run$                                       ctest -R '^run_script$'
^scripts/install-deps$                              ctest -R '^scripts_install_deps_'
^scripts/test$                                      ctest -R '^scripts_test_script$'
^scripts/lib/no_build_path\.sh$                     ctest -R '^scripts_no_build_path$'
^scripts/(package|build)$|^packaging/               ctest -L package
^scripts/(release|test-release)$                    scripts/test-release
^scripts/(mutate|lib/mutate\.py)$                   bash tests/mutate/mutate_test.sh
^scripts/lib/common\.sh$                            ctest -L '^(package|scripts)$'
"""

# Records of lines whose faults cannot be told from the original, in the
# tree: "path:line text" (the line without its indentation), then the reason
# on the lines after it, indented. A reason that starts with a fault's name
# in brackets ("[bound moved] ...") is that fault's alone.
EQUIVALENT = 'tests/mutate/equivalent'

FAULTS_PER_LINE = 3
PR_SET_CHILD_SUBREAPER = 36  # <linux/prctl.h>
# The faults that take a whole line out: the report shows the line taken.
WHOLE_LINE = ('statement dropped', 'command dropped', 'line dropped')


class Failure(Exception):
    """What keeps the tool from running (status 2)."""


# ---- what each kind of file is, line by line ----

def language(path, text):
    """The language of a file in scope, or None."""
    if path.startswith(('tests/', 'bench/', 'docs/')):
        return None
    name = os.path.basename(path)
    if re.search(r'\.(c|cc|cpp|h|hpp)$', name):
        return 'c'
    if re.search(r'\.m?js$', name):
        return 'js'
    if name.endswith('.html'):
        return 'html'
    if name.endswith('.py'):
        return 'py'
    if name.endswith('.sh') or re.match(r'#!.*\b(ba)?sh\b', text):
        return 'sh'
    if name.endswith('.cmake') and path.startswith(('packaging/', 'web/')):
        return 'cmake'
    if path.startswith('packaging/') and re.search(r'\.(desktop|xml\.in|manifest\.in|rc\.in)$', name):
        return 'data'
    return None


QUOTES = {'c': '"\'', 'js': '"\'`', 'py': '"\'', 'sh': '"\'', 'cmake': '"', 'data': ''}


def mask(line, family, quote, in_comment):
    """The line with the insides of its strings and its comments blanked
    (same length up to where a comment to the end of the line starts), and
    the string or /* */ comment still open at its end."""
    out, i = [], 0
    while i < len(line):
        c, two = line[i], line[i:i + 2]
        if in_comment:
            if two == '*/':
                in_comment = False
                out.append('  ')
                i += 2
                continue
            out.append(' ')
        elif quote:
            if c == '\\' and not (family == 'sh' and quote == "'") and i + 1 < len(line):
                out.append('__')
                i += 2
                continue
            if line.startswith(quote, i):
                out.append(quote)
                i += len(quote)
                quote = None
                continue
            out.append('_')
        elif c == '\\':
            out.append(two)
            i += 2
            continue
        elif family in ('c', 'js') and two == '//':
            break
        elif family in ('py', 'sh', 'cmake') and c == '#' and (i == 0 or line[i - 1].isspace()):
            break
        elif family in ('c', 'js') and two == '/*':
            in_comment = True
            out.append('  ')
            i += 2
            continue
        elif c in QUOTES[family]:
            quote = line[i:i + 3] if family == 'py' and line[i:i + 3] in ('"""', "'''") else c
            out.append(quote)
            i += len(quote)
            continue
        else:
            out.append(c)
        i += 1
    return ''.join(out).rstrip(), quote, in_comment


def code_lines(lang, lines):
    """For each line: (family, masked) or None. masked is the line with its
    strings blanked and its comment cut; None marks a line with no code to
    mutate (blank, a comment, a preprocessor line, inside a multi-line
    string or comment, a heredoc)."""
    result = []
    quote = None        # a string still open from the line before
    in_comment = False  # inside /* */
    in_script = False   # html: inside <script>
    heredoc = None      # sh: (delimiter, family of its body)
    for line in lines:
        family = 'js' if lang == 'html' else lang
        if lang == 'html':
            if re.search(r'<script\b', line):
                in_script = True
                result.append(None)
                continue
            if '</script>' in line:
                in_script = False
            if not in_script:
                result.append(None)
                continue
        if heredoc:
            if line.strip() == heredoc[0]:
                heredoc = None
                result.append(None)
                continue
            family = heredoc[1]
        if family is None:
            result.append(None)
            continue
        starts_open = quote is not None or in_comment
        masked, quote, in_comment = mask(line, family, quote, in_comment)
        if family == 'sh' and '<<' in masked:
            opened = re.match(r"<<-?\s*['\"]?(\w+)", line[masked.index('<<'):])
            if opened:
                heredoc = (opened.group(1), 'py' if 'python' in masked else None)
        stripped = masked.strip()
        if (starts_open or quote or in_comment or not re.search(r'\w', stripped)
                or (family == 'c' and stripped.startswith('#'))
                or (family == 'data' and stripped.startswith(('//', '#', '<!--', '<?')))):
            result.append(None)
        else:
            result.append((family, masked))
    return result


# ---- the faults ----
# Each operator takes the line, its masked form and the masked line of code
# before it (or ''), and gives (what, new line) or None. Positions are found
# in the masked form and applied to the line, so nothing inside a string or
# a comment is touched.

def replace_span(line, start, end, new):
    return line[:start] + new + line[end:]


def swap_first(pattern, swaps, what):
    def op(line, masked, _before):
        m = re.search(pattern, masked)
        if not m:
            return None
        return what, replace_span(line, m.start(1), m.end(1), swaps[m.group(1)])
    return op


BOUNDS = {'<': '<=', '<=': '<', '>': '>=', '>=': '>'}
bound = swap_first(r'(?<=\s)(<=|>=|<|>)(?=\s)', BOUNDS, 'bound moved')
equality = swap_first(r'(?<=\s)(===|!==|==|!=)(?=\s)',
                      {'==': '!=', '!=': '==', '===': '!==', '!==': '==='}, 'comparison flipped')
logic = swap_first(r'(?<=\s)(&&|\|\|)(?=\s)', {'&&': '||', '||': '&&'}, 'swapped && and ||')
py_logic = swap_first(r'(?<=\s)(and|or)(?=\s)', {'and': 'or', 'or': 'and'}, 'swapped and and or')
cmake_logic = swap_first(r'(?<=\s)(AND|OR)(?=\s)', {'AND': 'OR', 'OR': 'AND'}, 'swapped AND and OR')


def closing(masked, start):
    """The index of the parenthesis that closes the one at start, or None."""
    depth = 0
    for i in range(start, len(masked)):
        if masked[i] == '(':
            depth += 1
        elif masked[i] == ')':
            depth -= 1
            if depth == 0:
                return i
    return None


def negate(line, masked, _before):
    m = re.search(r'\b(if|while)\s*\(', masked)
    end = closing(masked, m.end() - 1) if m else None
    if end is None or ' = ' in masked[m.end():end]:  # a declaration
        return None
    inside = line[m.end():end]
    if re.fullmatch(r'!\s*[\w.]+', inside):
        inside = inside.lstrip('! ')
    elif re.fullmatch(r'[\w.]+', inside):
        inside = '!' + inside
    else:
        inside = '!(' + inside + ')'
    return 'condition negated', line[:m.end()] + inside + line[end:]


def py_negate(line, masked, _before):
    m = re.match(r'(\s*(?:if|elif|while)\s+)(.*):$', masked)
    if not m:
        return None
    return 'condition negated', m.group(1) + 'not (' + line[m.end(1):m.end(2)] + '):' + line[m.end(2) + 1:]


def cmake_negate(line, masked, _before):
    m = re.match(r'\s*(if|elseif|while)\s*\(', masked)
    end = closing(masked, m.end() - 1) if m else None
    if end is None:
        return None
    return 'condition negated', line[:m.end()] + 'NOT (' + line[m.end():end] + ')' + line[end:]


def constant(line, masked, _before):
    m = re.search(r'(?<![\w.])(?:(true|false|True|False)\b|(\d+)(\.\d+)?(?=[fFuUlL]*(?![\w.])))', masked)
    if not m:
        return None
    if m.group(1):
        flipped = {'true': 'false', 'false': 'true', 'True': 'False', 'False': 'True'}
        return 'constant changed', replace_span(line, m.start(), m.end(), flipped[m.group(1)])
    return 'constant changed', replace_span(line, m.start(2), m.end(2), str(int(m.group(2)) + 1))


# Words before a parenthesis that opens no call.
KEYWORDS = ('if', 'while', 'for', 'switch', 'return', 'sizeof', 'function',
            'elif', 'not', 'in', 'and', 'or', 'is', 'else', 'except', 'yield', 'lambda')


def swap_arguments(line, masked, _before):
    for m in re.finditer(r'\b([A-Za-z_][\w:.]*)\s*\(', masked):
        if (m.group(1) in KEYWORDS or re.search(r'\b(function|def)\s+$', masked[:m.start()])):
            continue
        end = closing(masked, m.end() - 1)
        if end is None:
            return None
        # One comma: two arguments, neither holding a comma of its own.
        if masked.count(',', m.end(), end) != 1:
            continue
        comma = masked.index(',', m.end(), end)
        first, second = line[m.end():comma].strip(), line[comma + 1:end].strip()
        # Two plain values of one kind: two strings, or two names, numbers
        # or calls; not parameters ("double now") or a string and a flag.
        plain = r'"[^"]*"|\'[^\']*\'|[\w.:\->\[\]*&()]+'
        if (re.fullmatch(plain, first) and re.fullmatch(plain, second) and first != second
                and (first[0] in '"\'') == (second[0] in '"\'')):
            return 'arguments swapped', line[:m.end()] + second + ', ' + first + line[end:]
    return None


STATEMENT_START = re.compile(
    r'\s*(await\s+)?(\+\+|--)?[A-Za-z_][\w:.\[\]]*(->\w+)*\s*(\(|[-+*/|&]?=(?!=)|\+\+|--)')


def drop_statement(line, masked, before):
    """A whole statement on one line: a call or an assignment, after a line
    that ended a statement or opened a block."""
    if not masked.rstrip().endswith(';') or not STATEMENT_START.match(masked):
        return None
    if re.match(r'\s*(return|const|auto|static|using|case|let|var|if|for|while|switch)\b', masked):
        return None
    if before and not re.search(r'[;{}:]$', before.rstrip()):
        return None
    indent = line[:len(line) - len(line.lstrip())]
    return 'statement dropped', indent + ';'


PY_KEYWORDS = r'\s*(except|if|elif|while|for|with|def|class|return|raise|import|from|assert|del|try|else|finally|lambda|not)\b'


def balanced(masked):
    return all(masked.count(a) == masked.count(b) for a, b in ('()', '[]', '{}'))


def py_drop(line, masked, before):
    if not STATEMENT_START.match(masked) or re.match(PY_KEYWORDS, masked) or not balanced(masked):
        return None
    if before and re.search(r'[\\,(\[{]$', before.rstrip()):
        return None
    indent = line[:len(line) - len(line.lstrip())]
    return 'statement dropped', indent + 'pass'


def exit_status(line, masked, _before):
    m = re.search(r'\b(exit|return)\s+([^\s;&|)]+)', masked)
    if not m:
        return None
    new = '1' if line[m.start(2):m.end(2)] == '0' else '0'
    return m.group(1) + ' status changed', replace_span(line, m.start(2), m.end(2), new)


def test_spans(masked):
    """Where the line's [[ ]] and (( )) tests are."""
    return [(m.start(), m.end()) for m in re.finditer(r'\[\[.*?\]\]|\(\(.*?\)\)', masked)]


def negate_test(line, masked, _before):
    m = re.search(r'\b(if|elif|while|until)\s+(!\s+)?', masked)
    if not m:
        m = re.search(r'(^\s*|&&\s*|\|\|\s*|;\s*)(!\s+)?(?=\[\[|\(\()', masked)
    if not m:
        return None
    if m.group(2):
        return 'test negated', replace_span(line, m.start(2), m.end(2), '')
    return 'test negated', line[:m.end()] + '! ' + line[m.end():]


def test_bound(line, masked, _before):
    swaps = {'-lt': '-le', '-le': '-lt', '-gt': '-ge', '-ge': '-gt', **BOUNDS}
    for start, end in test_spans(masked):
        m = re.search(r'(?<=\s)(-lt|-le|-gt|-ge|<=|>=|<|>)(?=\s)', masked[start:end])
        if m:
            return 'bound moved', replace_span(line, start + m.start(1), start + m.end(1), swaps[m.group(1)])
    return None


def drop_option(line, masked, _before):
    outside = masked
    for start, end in test_spans(masked):
        outside = outside[:start] + ' ' * (end - start) + outside[end:]
    if re.match(r'\s*(set|local|declare|export|readonly|case)\b', outside):
        return None
    for m in re.finditer(r'(?<=\s)--?[A-Za-z][\w-]*(=\S*)?(?=\s|$)', outside):
        if not re.search(r'(\[|\btest)\s+$', outside[:m.start()]):
            return 'option dropped', line[:m.start() - 1] + line[m.end():]
    return None


SH_KEYWORDS = r'\s*(if|then|else|elif|fi|do|done|for|while|until|case|esac|function|\{|\}|;;|!)(\s|$)'


def drop_command(line, masked, before):
    if re.match(SH_KEYWORDS, masked) or re.match(r'\s*[\w-]+\s*\(\)', masked) or '<<' in masked:
        return None
    if not balanced(masked):
        return None
    if before and re.search(r'(\\|\||&&|\|\||\()$', before.rstrip()):
        return None
    ending = re.search(r'\s(?:\\|\||&&|\|\|)$', masked)
    indent = line[:len(line) - len(line.lstrip())]
    return 'command dropped', indent + ':' + (ending.group() if ending else '')


def cmake_drop(line, masked, _before):
    m = re.match(r'\s*(\w+)\s*\(', masked)
    if not m or closing(masked, m.end() - 1) != len(masked.rstrip()) - 1:
        return None
    if re.match(r'(end)?(if|else|elseif|foreach|while|function|macro)$', m.group(1), re.I):
        return None
    return 'command dropped', ''


def drop_entry(line, masked, _before):
    s = masked.strip()
    if (re.match(r'[A-Za-z][\w\[\]@-]*=', s) or re.match(r'VALUE\s', s)
            or re.fullmatch(r'<([\w:]+)\b[^>]*(/>|>.*</\1>)', s)):
        return 'line dropped', ''
    return None


OPERATORS = {
    'c': [bound, equality, logic, negate, constant, swap_arguments, drop_statement],
    'js': [bound, equality, logic, negate, constant, swap_arguments, drop_statement],
    'py': [bound, equality, py_logic, py_negate, constant, swap_arguments, py_drop],
    'sh': [exit_status, negate_test, test_bound, drop_option, drop_command],
    'cmake': [cmake_logic, cmake_negate, constant, cmake_drop],
    'data': [constant, drop_entry],
}


def faults_of_line(family, line, masked, before):
    """Up to FAULTS_PER_LINE (what, new line) for the line, the operators
    taken in their order, one fault each."""
    found = []
    for op in OPERATORS[family]:
        if op in (negate, py_negate) and any(what == 'comparison flipped' for what, _ in found):
            continue  # the same fault again
        fault = op(line, masked, before)
        if fault and fault[1] != line:
            found.append(fault)
        if len(found) == FAULTS_PER_LINE:
            break
    return found


# ---- the change ----

def git(*args, cwd=None):
    return subprocess.run(['git', *args], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout


def changed_lines(base):
    """{path: [new line numbers]} of what HEAD changed since it left base."""
    changed, path = {}, None
    for row in git('diff', '-U0', '--no-color', '--no-ext-diff', f'{base}...HEAD').splitlines():
        if row.startswith('+++ '):
            path = row[6:] if row.startswith('+++ b/') else None
        m = re.match(r'@@ -\S+ \+(\d+)(?:,(\d+))? @@', row)
        if m and path:
            start, count = int(m.group(1)), int(m.group(2) or 1)
            changed.setdefault(path, []).extend(range(start, start + count))
    return changed


def read_equivalents(text):
    """{(path, line text): reason} from the records' text."""
    records, key, errors = {}, None, []
    for number, row in enumerate(text.splitlines(), 1):
        if not row.strip() or row.startswith('#'):
            continue
        if row[0].isspace():
            if key:
                records[key] = (records[key] + ' ' + row.strip()).strip()
            continue
        path, colon, line = row.partition(':')
        if not colon:
            errors.append(f'{EQUIVALENT}:{number}: not "path:line text"')
        key = (path, line.strip())
        records[key] = ''
    errors += [f'{EQUIVALENT}: {p}:{t}: no reason given' for (p, t), r in records.items() if not r]
    return records, errors


def read_map(text):
    """[(pattern, command)] from the map's rows: a pattern, spaces, a command."""
    rows = []
    for row in text.splitlines():
        if row.strip() and not row.startswith('#'):
            fields = row.split(None, 1)
            try:
                rows.append((re.compile(fields[0]), fields[1].strip()))
            except (IndexError, re.error):
                raise Failure(f'the map\'s row "{row}" is not "pattern command"')
    return rows


def plan(base, suites):
    """The faults of the change: (path, line number, what, new line, what the
    report calls it, command or None), and how many faults the equivalence
    records passed over."""
    faults, passed_over = [], 0
    try:
        equivalents, errors = read_equivalents(git('show', f'HEAD:{EQUIVALENT}'))
    except subprocess.CalledProcessError:
        equivalents, errors = {}, []
    if errors:
        raise Failure('\n'.join(errors))
    for path, numbers in sorted(changed_lines(base).items()):
        text = git('show', f'HEAD:{path}')
        lang = language(path, text)
        if not lang:
            continue
        command = next((c for pattern, c in suites if pattern.search(path)), None)
        lines = text.split('\n')
        code = code_lines(lang, lines)
        for number in numbers:
            if number > len(lines) or not code[number - 1]:
                continue
            family, masked = code[number - 1]
            before = next((c[1] for c in reversed(code[:number - 1]) if c), '')
            found = faults_of_line(family, lines[number - 1], masked, before)
            reason = equivalents.get((path, lines[number - 1].strip()))
            if reason is not None:
                only = re.match(r'\[(.+?)\]', reason)
                kept = [f for f in found if only and f[0] != only.group(1)]
                passed_over += len(found) - len(kept)
                found = kept
            for what, new in found:
                shown = lines[number - 1] if what in WHOLE_LINE else new
                shown = shown.strip() or '(an empty line)'
                faults.append((path, number, what, new, f'{path}:{number}: {what}: {shown}',
                               command))
    return faults, passed_over


# ---- the runs, each in a copy ----

class Runs:
    """The runs going on now. Each run's processes carry its mark in their
    environment (QUILLAN_MUTATE_RUN, marks of nested runs added to it), so
    that a run is ended whole even where its processes left its process
    group (timeout, setsid, a daemon), and a signal can end them all."""

    def __init__(self):
        self.lock = threading.Lock()
        self.marks = set()
        self.count = 0
        self.stopping = threading.Event()

    def run(self, command, cwd, log, bound):
        """Runs command (bash) in a process group of its own; its status,
        or None when it ran past bound seconds. Whatever it started and left
        running is ended with it."""
        with self.lock:
            if self.stopping.is_set():
                return None
            self.count += 1
            mark = f'{os.getpid()}.{self.count}'
            self.marks.add(mark)
        env = dict(os.environ)
        env['QUILLAN_MUTATE_RUN'] = (env.get('QUILLAN_MUTATE_RUN', '') + ' ' + mark).strip()
        try:
            with open(log, 'ab') as out:
                child = subprocess.Popen(['bash', '-c', command], cwd=cwd, stdout=out, env=env,
                                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                         start_new_session=True)
            try:
                return child.wait(timeout=bound)
            except subprocess.TimeoutExpired:
                return None
            finally:
                end_run(mark)
                child.wait()
        finally:
            with self.lock:
                self.marks.discard(mark)

    def stop(self):
        with self.lock:
            self.stopping.set()
            marks = list(self.marks)
        for mark in marks:
            end_run(mark)


def descendants():
    """The processes under this one. It is their subreaper (main), so a
    process whose parent ended is still under it."""
    parents = {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/stat') as f:
                parents[int(pid)] = int(f.read().rpartition(')')[2].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    under, new = set(), {os.getpid()}
    while new:
        new = {pid for pid, parent in parents.items() if parent in new} - under
        under |= new
    return under


def carries(pid, mark):
    """Whether process pid carries mark in its environment."""
    try:
        with open(f'/proc/{pid}/environ', 'rb') as f:
            environ = f.read().split(b'\0')
    except OSError:
        return False
    return any(name == b'QUILLAN_MUTATE_RUN' and mark.encode() in value.split()
               for name, _, value in (entry.partition(b'=') for entry in environ))


def end_run(mark):
    """Kills every process under this one that carries mark, until none is
    left (a killed process can take a moment to go). Only processes under
    this one are looked at, and only those with the mark are killed: two
    checks, so that no single slip in either kills what is not a run's.
    (Those that came to this one when their parent ended stay zombies until
    it ends.)"""
    for _ in range(200):
        found = [pid for pid in descendants() if carries(pid, mark)]
        for pid in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if not found:
            return
        time.sleep(0.05)


def steps(command, jobs):
    """The shell commands that run a map's command in a copy: a build, or
    none, and the tests."""
    if command.startswith('ctest '):
        build = ('{ [[ -f build/CMakeCache.txt ]] || cmake --preset tests; } && '
                 f'cmake --build --preset tests --parallel {jobs}')
        return build, f'ctest --preset tests -j {jobs} {command[len("ctest "):]}'
    return None, command


class Copy:
    """One copy of the tree at HEAD, its own git repository, in which faults
    are planted one after the other, each committed (for the commands that
    build from the commit, as the release does) and taken back after its
    run. Its builds stay from one fault to the next."""

    def __init__(self, folder, head, runs, timeout, jobs):
        git('clone', '-q', '--shared', '--no-checkout', '.', folder)
        git('checkout', '-q', '--detach', head, cwd=folder)
        self.folder, self.head, self.runs, self.timeout, self.jobs = folder, head, runs, timeout, jobs
        self.log = folder + '.log'
        self.clean = {}  # command -> None when it passes without a fault, else why not

    def run(self, command, bound):
        """The steps of command: 'passed', 'failed to build', 'failed' or
        'past the bound'."""
        build, test = steps(command, self.jobs)
        open(self.log, 'w').close()
        if build:
            status = self.runs.run(build, self.folder, self.log, bound)
            if status != 0:
                return 'failed to build' if status else 'past the bound'
        status = self.runs.run(test, self.folder, self.log, bound)
        return 'passed' if status == 0 else 'failed' if status else 'past the bound'

    def passes_clean(self, command):
        """Whether command passes on the copy without a fault (run once)."""
        if command not in self.clean:
            outcome = self.run(command, self.timeout * 2)
            self.clean[command] = None if outcome == 'passed' else f'{outcome} without a fault'
            if self.clean[command]:
                with open(self.log, errors='replace') as f:
                    tail = f.read().splitlines()[-20:]
                print(f'mutate: {command}: {self.clean[command]}; its last lines:', *tail,
                      sep='\n  ', file=sys.stderr)
        return self.clean[command] is None

    def try_fault(self, path, number, new, command):
        """(outcome, why not run) of one fault."""
        if not self.passes_clean(command):
            return 'not run', self.clean[command]
        target = os.path.join(self.folder, path)
        with open(target) as f:
            lines = f.read().split('\n')
        lines[number - 1] = new
        try:
            with open(target, 'w') as f:
                f.write('\n'.join(lines))
            git('-c', 'user.name=mutate', '-c', 'user.email=mutate@localhost', 'commit', '-q',
                '--no-verify', '-am', f'{path}:{number}', cwd=self.folder)
            outcome = self.run(command, self.timeout)
        finally:
            git('reset', '-q', '--hard', self.head, cwd=self.folder)
        return {'passed': 'survived', 'failed': 'caught'}.get(outcome, outcome), ''

    def work(self, tasks, results):
        """Takes faults until none are left."""
        while not self.runs.stopping.is_set():
            try:
                index, (path, number, _, new, shown, command) = tasks.get_nowait()
            except queue.Empty:
                return
            try:
                results[index] = self.try_fault(path, number, new, command)
            except (OSError, subprocess.CalledProcessError) as e:
                results[index] = ('not run', f'the copy failed: {e}')
            print(f'mutate: {shown}: {results[index][0]}', file=sys.stderr)


def default_base():
    head = git('rev-parse', 'HEAD').strip()
    try:
        main = git('rev-parse', '--verify', 'main^{commit}').strip()
    except subprocess.CalledProcessError:
        raise Failure('no branch main here: name the BASE to compare with')
    return 'HEAD~1' if head == main else git('merge-base', 'HEAD', 'main').strip()


def main():
    parser = argparse.ArgumentParser(prog='scripts/mutate')
    parser.add_argument('base', nargs='?')
    parser.add_argument('--jobs', type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument('--timeout', type=int, default=1800)
    parser.add_argument('--list', action='store_true', help='list the faults, run nothing')
    options = parser.parse_args()
    if options.jobs < 1 or options.timeout < 1:
        parser.error('--jobs and --timeout take a number above 0')
    os.chdir(git('rev-parse', '--show-toplevel').strip())
    head = git('rev-parse', 'HEAD').strip()
    base = options.base or default_base()
    if git('status', '--porcelain', '--untracked-files=no'):
        print(f'mutate: uncommitted changes are left out: the faults go into what {base}...HEAD changed',
              file=sys.stderr)
    suites = read_map(MAP)
    if os.environ.get('QUILLAN_MUTATE_MAP'):
        with open(os.environ['QUILLAN_MUTATE_MAP']) as f:
            suites = read_map(f.read())
    faults, passed_over = plan(base, suites)
    if options.list:
        for fault in faults:
            print(f'{fault[4]} ({fault[5] or "no test covers this path"})')
        return 0

    results = [None] * len(faults)
    tasks = queue.Queue()
    for index in sorted(range(len(faults)), key=lambda i: (faults[i][5] or '', i)):
        if faults[index][5] is None:
            results[index] = ('not run', 'no test covers this path')
        else:
            tasks.put((index, faults[index]))
    slots = min(options.jobs, tasks.qsize())
    jobs = max(2, (os.cpu_count() or 2) // max(1, slots))
    # Processes whose parent ended come to this one, not to init: a run's
    # processes stay under it (descendants) until they are ended.
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Failure(f'prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}')
    runs = Runs()

    def on_signal(number, _frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)
    scratch = tempfile.mkdtemp(prefix='mutate.')
    workers = []
    try:
        for n in range(slots):
            copy = Copy(os.path.join(scratch, f'copy{n}'), head, runs, options.timeout, jobs)
            worker = threading.Thread(target=copy.work, args=(tasks, results), daemon=True)
            worker.start()
            workers.append(worker)
        for worker in workers:
            while worker.is_alive():
                worker.join(0.2)
    finally:
        runs.stop()
        for worker in workers:
            worker.join()
        # What a killed run was writing there may still be going.
        for _ in range(100):
            shutil.rmtree(scratch, ignore_errors=True)
            if not os.path.exists(scratch):
                break
            time.sleep(0.1)

    counts = {}
    for (_, _, _, _, shown, command), (outcome, why) in zip(faults, results):
        counts[outcome] = counts.get(outcome, 0) + 1
        if outcome == 'survived':
            print(f'{shown} ({command})')
        elif outcome == 'not run':
            print(f'{shown} (not run: {why})')
    caught = sum(counts.get(o, 0) for o in ('caught', 'failed to build', 'past the bound'))
    print(f'of the caught, {counts.get("failed to build", 0)} failed to build and '
          f'{counts.get("past the bound", 0)} ran past the {options.timeout} s bound; '
          f'{passed_over} recorded as equivalent were passed over')
    print(f'caught {caught}, survived {counts.get("survived", 0)}, not run {counts.get("not run", 0)}')
    return 1 if counts.get('survived') else 2 if counts.get('not run') else 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except subprocess.CalledProcessError as e:
        print(f'mutate: {" ".join(e.cmd)} failed: {e.stderr.strip()}', file=sys.stderr)
        sys.exit(2)
    except (Failure, OSError) as e:
        print(f'mutate: {e}', file=sys.stderr)
        sys.exit(2)

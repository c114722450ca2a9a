"""A docstring: if a < b: pass
and its second line."""
import os

LIMIT = 10  # if x == y
TEXT = '''it's'''


def pick(first, second):
    if first == second and not os.path.exists('a < b'):
        return True
    while first > LIMIT:
        first -= 1
    values = [first,
              second]
    os.replace(first, second)
    os.rename(first,second)
    try:
        os.remove(first)
    except (OSError, ValueError):
        pass
    return values

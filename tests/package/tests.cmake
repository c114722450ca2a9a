# Tests of the installed program and the package.

#!/usr/bin/env bash
# Tests are not mutated.
exit 1

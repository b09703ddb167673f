#!/usr/bin/env python3
# window_e2e.py -- placeholder until the window test is built.
import sys
sys.exit(77)

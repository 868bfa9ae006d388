# The set-up commands: "make run" builds and starts the setup program under Wine; "make test"
# builds it and passes every test; "make wine10" runs the Wine tests of that build again under
# Debian 13's Wine 10 (after "make test"). All install what they need first.
.PHONY: run test wine10 bench

run:
	scripts/run.sh

test:
	scripts/test.sh

wine10:
	scripts/wine10.sh

bench:
	scripts/bench.sh

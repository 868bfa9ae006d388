# The set-up commands: "make run" builds and starts the setup program under Wine; "make test"
# builds it and passes every test; "make wine10" runs the Wine tests of that build again under
# Debian 13's Wine 10 (after "make test"); "make setup PAYLOAD=/path/to/payload" builds a release
# setup from a payload folder (signed when T42_SIGN_PFX is given) and sums it up. All install
# what they need first.
.PHONY: run test wine10 bench setup

run:
	scripts/run.sh

test:
	scripts/test.sh

wine10:
	scripts/wine10.sh

bench:
	scripts/bench.sh

setup:
	PAYLOAD="$(PAYLOAD)" T42_SIGN_PFX="$(T42_SIGN_PFX)" T42_SIGN_TIMESTAMP_URL="$(T42_SIGN_TIMESTAMP_URL)" \
	  scripts/setup.sh

# The set-up commands: "make run" builds and starts the setup program under Wine; "make test"
# builds it and passes every test; "make wine10" runs the Wine tests of that build again under
# Debian 13's Wine 10 (after "make test"); "make setup PAYLOAD=/path/to/payload" builds a release
# setup from a payload folder (signed when T42_SIGN_PFX is given) and sums it up. All install
# what they need first.
.PHONY: run test wine10 bench setup

# The release settings reach scripts/setup.sh through its environment exactly as given, on the
# command line or in the environment: make would expand a '$' in them, and a recipe that named
# them would hand a '`', a quote or a ';' to the shell. Each one given is kept as its raw text and
# exported; one not given stays unset.
SETUP_SETTINGS := PAYLOAD T42_SETUP_BUILD T42_SIGN_PFX T42_SIGN_TIMESTAMP_URL T42_SIGN_PASSWORD
$(foreach setting,$(SETUP_SETTINGS),$(if $(filter-out undefined,$(origin $(setting))),\
  $(eval override $(setting) := $$(value $(setting)))$(eval export $(setting))))

run:
	scripts/run.sh

test:
	scripts/test.sh

wine10:
	scripts/wine10.sh

bench:
	scripts/bench.sh

setup:
	scripts/setup.sh

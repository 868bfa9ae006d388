# The two set-up commands: "make run" builds and starts the setup program under Wine; "make test"
# builds it and passes every test. Both install what they need first.
.PHONY: run test bench

run:
	scripts/run.sh

test:
	scripts/test.sh

bench:
	scripts/bench.sh

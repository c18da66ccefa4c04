// The journeys in Debian's chromium, through playwright-core.
require('./lib/corre.js')('chromium');

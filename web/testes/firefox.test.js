// The journeys in Debian's firefox-esr, through puppeteer-core over WebDriver BiDi.
require('./lib/corre.js')('firefox');

// The page as tools no one here wrote judge it: axe-core finds no violation of its
// accessibility rules in any state of the page, and Lighthouse scores its accessibility
// and its practice at 100, as a phone and as a desktop see it.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {AxePuppeteer} from '@axe-core/puppeteer';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import {siteAndBrowser, withViewer} from './suite.mjs';

const shared = siteAndBrowser();

// What axe finds, one line each, for a message that says what to mend.
async function violations(page) {
  const results = await new AxePuppeteer(page).analyze();
  return results.violations.map(
    v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target.join(' ')).join(', ')})`,
  );
}

for (const [state, options, reach] of [
  ['running, with the help open', {}, viewer => viewer.page.click('#help-button')],
  ['running on a phone, upright', {screen: [390, 844], ratio: 3, touch: true}, () => {}],
  ['ended', {}, viewer => viewer.type('Escape').then(() => viewer.waitForText(/has ended/))],
  ['refusing its address', {query: '?scale=9'}, viewer => viewer.waitForText(/The address/)],
]) {
  test(`axe finds nothing to mend on the page ${state}`, () =>
    withViewer(
      shared,
      options,
      async viewer => {
        await reach(viewer);
        assert.deepEqual(await violations(viewer.page), []);
      },
      {running: !options.query},
    ));
}

// Lighthouse drives a tab of its own in the same browser, through its DevTools port.
for (const [formFactor, config] of [
  ['a phone', undefined],
  ['a desktop', desktopConfig],
]) {
  test(`Lighthouse scores accessibility and best practices at 100 as ${formFactor} sees the page`, async () => {
    const port = Number(new URL(shared.browser.wsEndpoint()).port);
    const result = await lighthouse(
      shared.site.url,
      {
        port,
        output: 'json',
        logLevel: 'error',
        onlyCategories: ['accessibility', 'best-practices'],
        // Nothing here is measured for speed: no throttling to wait through.
        throttlingMethod: 'provided',
      },
      config,
    );
    const {categories, audits} = result.lhr;
    for (const id of ['accessibility', 'best-practices']) {
      const failed = categories[id].auditRefs
        .filter(ref => ref.weight > 0 && audits[ref.id].score !== null && audits[ref.id].score < 1)
        .map(ref => `${ref.id}: ${audits[ref.id].title}`);
      assert.equal(categories[id].score, 1, `${id}: ${failed.join('; ')}`);
    }
  });
}

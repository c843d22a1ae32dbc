// The site's service worker: it keeps the site's files, so that a visit with no network
// still finds the page and its program, and a phone or a desktop can install the page.
// The build puts ahead of this the site it was made with (stamp_worker.mjs): SITE's
// version, a hash of every file, changes this script whenever any of them changes, and
// the browser takes a changed worker as a new version to install.
//
// The network answers first, whenever it can: a visit after the site was rebuilt shows
// the new site at once, as the worker that keeps it installs beside it. The cache
// answers only when the network cannot, and with one version's files only, never a mix.

const CACHE_PREFIX = `straight-four ${self.registration.scope} `;
const CACHE = CACHE_PREFIX + SITE.version;

self.addEventListener('install', event => {
  // Each file as the server has it now, not as a cache along the way may still hold it.
  const requests = ['./', ...SITE.files].map(file => new Request(file, {cache: 'no-cache'}));
  event.waitUntil(
    caches
      .open(CACHE)
      .then(cache => cache.addAll(requests))
      .then(() => self.skipWaiting()),
  );
});

// The versions before this one go once this one is in charge.
self.addEventListener('activate', event => {
  event.waitUntil(
    caches
      .keys()
      .then(names =>
        Promise.all(
          names
            .filter(name => name.startsWith(CACHE_PREFIX) && name !== CACHE)
            .map(name => caches.delete(name)),
        ),
      ),
  );
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request).catch(async error => {
      // The page is the page whatever its address asks for (?stereo=left).
      const kept = await caches.match(request, {
        cacheName: CACHE,
        ignoreSearch: request.mode === 'navigate',
      });
      if (kept) return kept;
      throw error;
    }),
  );
});

// Offline play: the page's files and every file of content that comes after the first frame
// are kept in a cache. Online, the network answers first (a new build is seen at once; the
// server's ETag makes an unchanged file cost a few bytes); offline, the cache does.
"use strict";
const CACHE = "quiverfall";
const SHELL = ["./", "index.html", "quiverfall.js", "quiverfall.wasm", "quiverfall.data",
               "manifest.webmanifest", "icon-192.png", "icon-512.png", "late_files.json"];

async function keepAll() {
  const cache = await caches.open(CACHE);
  await cache.addAll(SHELL);
  // The maps, music and pictures the first download leaves out.
  const list = await (await cache.match("late_files.json")).json();
  await cache.addAll(list.map((f) => f.path.slice(1)));
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepAll().then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});

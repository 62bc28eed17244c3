// A classic script of the page's own origin, added by a script element.
window.loadedRan = true;

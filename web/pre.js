// Run before the game starts: the page's IndexedDB storage is mounted at /persist and read in
// before main, so the store opens on what an earlier visit left.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('duskfell-storage');
  FS.syncfs(true, function(error) {
    if (error) console.warn('duskfell: cannot read the browser storage: ' + error);
    removeRunDependency('duskfell-storage');
  });
});

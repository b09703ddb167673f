# cacheversion.cmake -- cmake -DFOLDER=DIR -DTEMPLATE=sw.js -P cacheversion.cmake: writes DIR/sw.js with
# the cache's version, the first 16 hex digits of a SHA-256 over the page's files' own hashes.
set(hashes "")
foreach(name index.html page.js controls.js page.css aerovant.js aerovant.wasm aerovant.data manifest.webmanifest aerovant.png)
  file(SHA256 ${FOLDER}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 AEROVANT_CACHE_VERSION)
configure_file(${TEMPLATE} ${FOLDER}/sw.js @ONLY)

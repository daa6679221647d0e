// The toolkit's side of the items that show its objects: image lists for
// bullets, hotspots and list markers, and hosted controls.
#pragma once

// Installs the toolkit's image lists and controls for the engine's items;
// the viewer does it when the first one is made.
void RVInstallToolkitItems();

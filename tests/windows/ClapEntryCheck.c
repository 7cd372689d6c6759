/* What a CLAP host does first with Trelvane.clap on Windows: loads the
 * module, takes its clap_entry, reads the plug-in factory's descriptor,
 * creates the plug-in, initialises, activates and starts it, and takes it
 * down again. Prints the descriptor; exit status 0 when every step worked.
 *   trelvane-clap-check PATH\Trelvane.clap */
#include <clap/clap.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

static const void* CLAP_ABI noExtension (const clap_host_t* host, const char* id) { (void) host; (void) id; return NULL; }
static void CLAP_ABI nothing (const clap_host_t* host) { (void) host; }

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    HMODULE module = LoadLibraryA (argv[1]);
    if (module == NULL) { printf ("cannot load %s (error %lu)\n", argv[1], GetLastError()); return 1; }
    const clap_plugin_entry_t* entry = (const clap_plugin_entry_t*) (void*) GetProcAddress (module, "clap_entry");
    if (entry == NULL || ! entry->init (argv[1])) { printf ("no clap_entry, or its init failed\n"); return 1; }

    const clap_plugin_factory_t* factory = (const clap_plugin_factory_t*) entry->get_factory (CLAP_PLUGIN_FACTORY_ID);
    if (factory == NULL || factory->get_plugin_count (factory) != 1) { printf ("no factory with one plug-in\n"); return 1; }
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor (factory, 0);
    printf ("CLAP plug-in: %s \"%s\" by %s, version %s\n", descriptor->id, descriptor->name, descriptor->vendor, descriptor->version);

    clap_host_t host = { CLAP_VERSION_INIT, NULL, "trelvane-clap-check", "QUAV", "", "1", noExtension, nothing, nothing, nothing };
    const clap_plugin_t* plugin = factory->create_plugin (factory, &host, descriptor->id);
    if (plugin == NULL || ! plugin->init (plugin) || ! plugin->activate (plugin, 48000.0, 1, 512) || ! plugin->start_processing (plugin))
    {
        printf ("the plug-in could not be created, initialised or activated\n");
        return 1;
    }

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
    entry->deinit();
    printf ("created, initialised, activated and taken down\n");
    return 0;
}

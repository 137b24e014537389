/*
 * The unit's audio codec as an ALSA control plugin, for desks and CI machines
 * without a sound card: the mixer controls the codec driver has, by the names
 * it gives them, so that the simple mixer finds the same elements as on the
 * unit. Every write is appended to a record file ("name=value" per line);
 * opening replays that file, so the values outlive each open of the mixer as
 * the codec's registers do.
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum kind { VOLUME, SWITCH, ENUMERATED };

/* The range of a control runs from 0 to maximum inclusive; for an ENUMERATED one, maximum is the
   index of the last item. */
struct control {
    const char *name;
    enum kind kind;
    long maximum;
    long initial;
};

/* Both ENUMERATED controls share these items, so their maximum of 3 has to follow the length of
   this list. */
static const char *const terminal_items[] = {"Off", "10 kOhm", "20 kOhm", "40 kOhm"};

/* A control's position here is its ALSA key and its index in codec.values. The record file uses
   names instead, so reordering the table leaves existing records readable, while renaming a
   control orphans its lines. */
static const struct control controls[] = {
    {"Speaker Analog Playback Volume", VOLUME, 127, 127},
    {"Speaker Driver Playback Switch", SWITCH, 1, 0},
    {"Speaker Driver Playback Volume", VOLUME, 3, 0},
    {"Mic PGA Capture Volume", VOLUME, 127, 0},
    {"Output Left From Left DAC Playback Switch", SWITCH, 1, 1},
    {"Output Left From MIC1RP Playback Switch", SWITCH, 1, 0},
    {"MIC1LM P-Terminal", ENUMERATED, 3, 0},
    {"MIC1RP P-Terminal", ENUMERATED, 3, 0},
    {"ADC Capture Switch", SWITCH, 1, 0},
    {"ADC Capture Volume", VOLUME, 127, 0},
    {"ADC Fine Capture Volume", VOLUME, 4, 0},
    {"DAC Playback Volume", VOLUME, 127, 0},
};
#define CONTROL_COUNT ((int)(sizeof controls / sizeof controls[0]))

/* The state of one open mixer. ext.private_data points back to this struct, which is how the
   callbacks reach the values. */
struct codec {
    snd_ctl_ext_t ext;
    char *record;
    long values[CONTROL_COUNT];
};

static int find(const char *name)
{
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        if (strcmp(controls[i].name, name) == 0)
            return i;
    }
    return -1;
}

/* Starts from the initial values, so a missing file or an unmentioned control keeps its default.
   Lines apply in order and the last valid one wins: "DAC Playback Volume=100" followed by "DAC
   Playback Volume=90" gives 90. */
static void replay(struct codec *codec)
{
    for (int i = 0; i < CONTROL_COUNT; ++i)
        codec->values[i] = controls[i].initial;
    FILE *file = fopen(codec->record, "r");
    if (!file)
        return;
    char line[256];
    while (fgets(line, sizeof line, file)) {
        char *equals = strrchr(line, '=');
        if (!equals)
            continue;
        *equals = '\0';
        const int i = find(line);
        if (i < 0)
            continue;
        const long value = strtol(equals + 1, NULL, 10);
        /* A value out of range is dropped and the earlier one stays: "ADC Fine Capture Volume=9"
           exceeds the maximum of 4. */
        if (value >= 0 && value <= controls[i].maximum)
            codec->values[i] = value;
    }
    fclose(file);
}

/* Appends the current value of control i, so the caller must update values first. If the file
   cannot be opened, the write still holds in memory but is gone at the next open. */
static void note(struct codec *codec, int i)
{
    FILE *file = fopen(codec->record, "a");
    if (!file)
        return;
    fprintf(file, "%s=%ld\n", controls[i].name, codec->values[i]);
    fclose(file);
}

/* Releases what the plugin's open function allocated. ext lies inside codec, so it is invalid once
   this returns. */
static void codec_close(snd_ctl_ext_t *ext)
{
    struct codec *codec = ext->private_data;
    free(codec->record);
    free(codec);
}

static int codec_elem_count(snd_ctl_ext_t *ext)
{
    (void)ext;
    return CONTROL_COUNT;
}

static int codec_elem_list(snd_ctl_ext_t *ext, unsigned int offset, snd_ctl_elem_id_t *id)
{
    (void)ext;
    if (offset >= (unsigned int)CONTROL_COUNT)
        return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, controls[offset].name);
    return 0;
}

/* Looks up by name first and falls back to the numid when the name is empty or unknown. Numids
   count from 1, with 0 meaning unset: numid 7 gives key 6, "MIC1LM P-Terminal". */
static snd_ctl_ext_key_t codec_find_elem(snd_ctl_ext_t *ext, const snd_ctl_elem_id_t *id)
{
    (void)ext;
    const char *name = snd_ctl_elem_id_get_name(id);
    int i = name && *name ? find(name) : -1;
    if (i < 0) {
        const unsigned int numid = snd_ctl_elem_id_get_numid(id);
        if (numid > 0 && numid <= (unsigned int)CONTROL_COUNT)
            i = (int)numid - 1;
    }
    return i < 0 ? SND_CTL_EXT_KEY_NOT_FOUND : (snd_ctl_ext_key_t)i;
}

static int codec_get_attribute(
    snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, int *type, unsigned int *acc, unsigned int *count)
{
    (void)ext;
    /* Keys are unsigned, so this one comparison also rejects SND_CTL_EXT_KEY_NOT_FOUND, which is
       -1 cast to the key type. */
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT)
        return -EINVAL;
    switch (controls[key].kind) {
    case VOLUME: *type = SND_CTL_ELEM_TYPE_INTEGER; break;
    case SWITCH: *type = SND_CTL_ELEM_TYPE_BOOLEAN; break;
    case ENUMERATED: *type = SND_CTL_ELEM_TYPE_ENUMERATED; break;
    }
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

static int codec_get_integer_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *imin, long *imax, long *istep)
{
    (void)ext;
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT)
        return -EINVAL;
    *imin = 0;
    *imax = controls[key].maximum;
    *istep = 1;
    return 0;
}

static int codec_get_enumerated_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items)
{
    (void)ext;
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT || controls[key].kind != ENUMERATED)
        return -EINVAL;
    *items = (unsigned int)(sizeof terminal_items / sizeof terminal_items[0]);
    return 0;
}

static int codec_get_enumerated_name(
    snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int item, char *name, size_t name_max_len)
{
    (void)ext;
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT || item >= sizeof terminal_items / sizeof terminal_items[0])
        return -EINVAL;
    /* Cuts a long item name to the caller's buffer and still terminates it. */
    snprintf(name, name_max_len, "%s", terminal_items[item]);
    return 0;
}

/* Answers from memory, not from the record file: a write made through another open of the mixer
   shows only after this one is reopened. */
static int codec_read_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value)
{
    struct codec *codec = ext->private_data;
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT)
        return -EINVAL;
    *value = codec->values[key];
    return 0;
}

static int codec_read_enumerated(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items)
{
    struct codec *codec = ext->private_data;
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT)
        return -EINVAL;
    *items = (unsigned int)codec->values[key];
    return 0;
}

/* The common path of both write callbacks. Returns 1 when the value changed, 0 when it was already
   set and -EINVAL when it is refused; 5 for "Speaker Driver Playback Volume", whose maximum is 3,
   changes and records nothing. An accepted value is recorded even when it is unchanged. */
static int store(struct codec *codec, snd_ctl_ext_key_t key, long value)
{
    if (key >= (snd_ctl_ext_key_t)CONTROL_COUNT || value < 0 || value > controls[key].maximum)
        return -EINVAL;
    const int changed = codec->values[key] != value;
    codec->values[key] = value;
    note(codec, (int)key);
    return changed;
}

static int codec_write_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value)
{
    return store(ext->private_data, key, *value);
}

static int codec_write_enumerated(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, unsigned int *items)
{
    return store(ext->private_data, key, (long)*items);
}

/* -EAGAIN tells ALSA that no event is pending. Together with the poll_fd of -1, it means that
   programs get no notice of changes from this plugin. */
static int codec_read_event(snd_ctl_ext_t *ext, snd_ctl_elem_id_t *id, unsigned int *event_mask)
{
    (void)ext;
    (void)id;
    (void)event_mask;
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t codec_callback = {
    .close = codec_close,
    .elem_count = codec_elem_count,
    .elem_list = codec_elem_list,
    .find_elem = codec_find_elem,
    .get_attribute = codec_get_attribute,
    .get_integer_info = codec_get_integer_info,
    .get_enumerated_info = codec_get_enumerated_info,
    .get_enumerated_name = codec_get_enumerated_name,
    .read_integer = codec_read_integer,
    .read_enumerated = codec_read_enumerated,
    .write_integer = codec_write_integer,
    .write_enumerated = codec_write_enumerated,
    .read_event = codec_read_event,
};

/* The entry point alsa-lib calls to open the control; the macro supplies handlep, name, root, conf
   and mode. It reads the configuration, builds the codec state and registers it. From then on
   codec_close owns the memory. */
SND_CTL_PLUGIN_DEFINE_FUNC(veltrincodec)
{
    (void)root;
    const char *record = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t *node = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(node, &id) < 0)
            continue;
        /* General keys of an ALSA configuration node, which carry nothing for this plugin. Other
           unknown keys fail the open, so a misspelt "record" is reported. */
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        if (strcmp(id, "record") == 0) {
            if (snd_config_get_string(node, &record) < 0)
                return -EINVAL;
            continue;
        }
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    if (!record) {
        SNDERR("No record file given");
        return -EINVAL;
    }

    /* Zeroed memory leaves the ext fields that are not set below at 0 or null. */
    struct codec *codec = calloc(1, sizeof *codec);
    if (!codec)
        return -ENOMEM;
    /* The string from snd_config_get_string belongs to the configuration tree, while note needs
       the path until the mixer closes. */
    codec->record = strdup(record);
    if (!codec->record) {
        free(codec);
        return -ENOMEM;
    }
    /* Needs codec->record, and comes before the control is created so that the first read already
       finds the recorded values. */
    replay(codec);

    codec->ext.version = SND_CTL_EXT_VERSION;
    codec->ext.card_idx = 0;
    snprintf(codec->ext.id, sizeof codec->ext.id, "veltrincodec");
    snprintf(codec->ext.driver, sizeof codec->ext.driver, "veltrincodec");
    snprintf(codec->ext.name, sizeof codec->ext.name, "Veltrin stand-in codec");
    snprintf(codec->ext.longname, sizeof codec->ext.longname, "Veltrin stand-in codec");
    snprintf(codec->ext.mixername, sizeof codec->ext.mixername, "Veltrin stand-in codec");
    codec->ext.poll_fd = -1;
    codec->ext.callback = &codec_callback;
    codec->ext.private_data = codec;

    /* On failure there is no handle whose closing would run codec_close, so the memory is freed
       here. */
    const int err = snd_ctl_ext_create(&codec->ext, name, mode);
    if (err < 0) {
        free(codec->record);
        free(codec);
        return err;
    }
    *handlep = codec->ext.handle;
    return 0;
}

/* Exports the versioned symbol by which alsa-lib finds the entry point after loading the library. */
SND_CTL_PLUGIN_SYMBOL(veltrincodec);

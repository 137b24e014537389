/* A libasound.so.2 without the simple mixer: what a unit with a damaged or
   foreign sound library would find first. */
int veltrin_no_mixer_here;

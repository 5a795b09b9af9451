# Sourced by the Ardour checks: what a saved session file holds of the plug-in's own state.

# The plug-in's saved value of parameter $2 ("patch", "volume") in session file $1.
saved_param()
{
    sed -n '/<vst3 /,/<\/vst3>/s:.*<chunk>\(.*\)</chunk>.*:\1:p' "$1" | base64 -d 2>/dev/null \
        | grep -a -o "<PARAM id=\"$2\" value=\"[^\"]*\"" | sed 's/.*value="\([^"]*\)"/\1/' | awk '{ print $1 + 0 }'
}
